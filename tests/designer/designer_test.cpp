// The report designer on the offscreen platform: a scripted session on the
// shipped template, the empty report, selection and clipboard, the
// properties panel, page setup and the entry the print command calls.
#include "printing/designer/designcanvas.h"
#include "printing/designer/designdocument.h"
#include "printing/designer/designer.h"
#include "printing/designer/designerwindow.h"
#include "printing/designer/objectgeometry.h"
#include "printing/designer/pagesetupdialog.h"
#include "printing/designer/propertiespanel.h"
#include "printing/designer/textdialog.h"
#include "printing/engineerror.h"
#include "printing/report.h"
#include "printing/templatexml.h"
#include "tests/designer/whenmodal.h"
#include "tests/printing/samplerow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::designer;
using namespace varnok::report;
using varnok::test::whenModal;

namespace {

// Drives the report designer window with simulated mouse, keyboard and modal-dialog input, then
// checks the DesignDocument's objects, selection and undo stack and the template file written to a
// temporary directory. px turns millimetre positions into canvas pixels through
// DesignCanvas::toWidget, so drags and clicks land on the intended objects. whenModal registers a
// callback that answers the next dialog of a given type and is set up before the call that opens
// that dialog. Each test loads either a copy of the shipped template or a five-object template
// built in code, and opens the window on the fixture's Report. It then waits until the window is
// exposed and active, so key events reach it. kShipped is the template in the source tree, and
// loadShipped copies it so that saves go to the copy.
const QString kShipped = QStringLiteral(VARNOK_SOURCE_DIR "/resources/zadost.fr3");

// QTest events take integer points, so the widget position is rounded and any sub-pixel part is
// lost. Targets should therefore sit well inside objects or grips.
QPoint px(const DesignCanvas *canvas, const QPointF &mm) {
    return canvas->toWidget(mm).toPoint();
}

// A mouse drag on the canvas from one point to another (mm).
void drag(DesignCanvas *canvas, const QPointF &from, const QPointF &to,
          Qt::KeyboardModifiers mods = {}) {
    // Moving through the midpoint and then to the end gives the canvas two move events between
    // press and release. The modifiers are passed only with the press and the release.
    QTest::mousePress(canvas, Qt::LeftButton, mods, px(canvas, from));
    QTest::mouseMove(canvas, px(canvas, (from + to) / 2));
    QTest::mouseMove(canvas, px(canvas, to));
    QTest::mouseRelease(canvas, Qt::LeftButton, mods, px(canvas, to));
}

void click(DesignCanvas *canvas, const QPointF &at, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(canvas, Qt::LeftButton, mods, px(canvas, at));
}

// Returns the index of the first text object whose text matches the string exactly, or -1 when
// none does. get_if skips lines, rectangles and any other object kind.
int findText(const Page &page, const QString &text) {
    for (int i = 0; i < int(page.objects.size()); ++i)
        if (const auto *t = std::get_if<TextObject>(&page.objects[size_t(i)]))
            if (t->text == text)
                return i;
    return -1;
}

// std::get requires the object at the index to be a TextObject and throws std::bad_variant_access
// for any other kind.
const TextObject &textAt(DesignDocument &doc, int index) {
    return std::get<TextObject>(*doc.object(index));
}

// Looks up a window action by its object name. A missing action records a non-fatal failure naming
// it and returns nullptr.
QAction *action(QWidget &w, const char *name) {
    auto *a = w.findChild<QAction *>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Clicks the question's button with this caption.
void press(QMessageBox &box, const char *caption) {
    // Compares each button's text exactly with the caption. When none matches, it records a
    // failure and rejects the box, so the modal loop still ends and the test does not hang.
    for (QAbstractButton *b : box.buttons())
        if (b->text() == QString::fromUtf8(caption)) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption;
    box.reject();
}

// One page holding A at index 0, B at 1, C at 2, the line at 3 and the rectangle at 4; tests
// select by these indices and hit them by millimetre points. For example, (30, 14) lies inside A's
// box from 10 to 50 by 10 to 18, and (80, 60) lies on the line running from x 10 to 150 at y 60.
// The two variables give values to the fields used in A and B.
Template smallTemplate() {
    Template t;
    Page p;
    TextObject a, b, c;
    a.name = QStringLiteral("A");
    a.rect = QRectF(10, 10, 40, 8);
    a.text = QStringLiteral("[txt_01]");
    b.name = QStringLiteral("B");
    b.rect = QRectF(10, 30, 40, 8);
    b.text = QStringLiteral("[rok2]");
    c.name = QStringLiteral("C");
    c.rect = QRectF(100, 10, 40, 8);
    c.text = QStringLiteral("pevný text");
    LineObject l;
    l.name = QStringLiteral("L");
    l.from = QPointF(10, 60);
    l.to = QPointF(150, 60);
    RectObject r;
    r.name = QStringLiteral("R");
    r.rect = QRectF(100, 80, 50, 30);
    p.objects = {a, b, c, l, r};
    t.pages.push_back(p);
    t.variables = {{QStringLiteral("txt_01"), QStringLiteral("'Firma'")},
                   {QStringLiteral("rok2"), QStringLiteral("'2013'")}};
    return t;
}

// Each test gets a fresh temporary directory, a template path inside it and a Report that the
// designer window edits in place. Windows opened by open() are locals in the test body, so they
// are destroyed before the report.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The path only names the file. loadShipped creates it, while tests using the small
        // template start with no file there, which their later existence checks rely on.
        path = dir.filePath(QStringLiteral("zadost.fr3"));
    }

    // The shipped template with the variables as the print command sets them.
    void loadShipped() {
        // The permissions call makes the copy readable and writable by its owner, whatever
        // permissions the shipped file has, so saving to it can succeed.
        ASSERT_TRUE(QFile::copy(kShipped, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(report.loadFromFile(path));
        report.setFileName(path);
        // The print command sets these values before it opens the designer. The scripted session
        // expects the saved file to carry exactly these values.
        report.setVariable(QStringLiteral("txt_01"), QStringLiteral("'Obchodní firma'"));
        report.setVariable(QStringLiteral("rok1"), QStringLiteral("'2012'"));
        report.setVariable(QStringLiteral("rok2"), QStringLiteral("'2013'"));
    }

    void loadSmall() {
        // Replaces the whole template in place. The file name points at a path with no file yet,
        // so the first save creates it.
        report.templ() = smallTemplate();
        report.setFileName(path);
    }

    // Opens the designer window and waits until it is on screen.
    std::unique_ptr<DesignerWindow> open(DesignerOptions options = DesignerOptions()) {
        // QTest key clicks go to the active window, so a test that types needs both the exposure
        // wait and the activation wait. Failures here are non-fatal: the test goes on and fails at
        // a later check instead.
        auto w = std::make_unique<DesignerWindow>(report, std::move(options));
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    QTemporaryDir dir;
    QString path;
    Report report;
};

TEST_F(DesignerTest, ScriptedSessionOnShippedTemplateSavesTheChangesAndTheVariables) {
    loadShipped();
    // Taken after the variables were set and before any edit. The saved objects, the variable
    // count and the fully undone state are all compared against it.
    const Template original = report.templ();
    DesignerOptions options;
    // These columns fill the text dialog's insert list, from which the session picks "ico".
    options.datasetColumns = {QStringLiteral("ico"), QStringLiteral("nazevpodni")};
    auto w = open(options);
    DesignDocument &doc = w->document();
    DesignCanvas *canvas = w->canvas();

    // The saved template is later indexed with this same number, which holds only because the
    // session adds and removes no objects.
    const int title = findText(doc.page(), QStringLiteral("[txt_77] [rok2]"));
    ASSERT_GE(title, 0);
    const QRectF before = textAt(doc, title).rect;

    // Drag it 10 mm right and 5 mm down, then one more step with the keys
    // and one taller with Shift.
    drag(canvas, before.center(), before.center() + QPointF(10, 5));
    // Dragging from the centre selects the title alone and shifts its top-left by exactly (10, 5)
    // mm.
    EXPECT_EQ(doc.selection(), std::vector<int>{title});
    EXPECT_EQ(textAt(doc, title).rect.topLeft(), before.topLeft() + QPointF(10, 5));
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    // One plain Right step moves x by 1 mm and Shift+Down adds 1 mm to the height. A title at (x,
    // y, w, h) therefore ends at (x+11, y+5, w, h+1).
    const QRectF moved(before.x() + 11, before.y() + 5, before.width(), before.height() + 1);
    EXPECT_EQ(textAt(doc, title).rect, moved);

    // New content through the text dialog: typed text and a column
    // inserted from the list.
    whenModal<TextDialog>([](TextDialog &d) {
        // The callback runs when editText below shows the dialog. It is registered first because
        // editText does not return until the dialog closes.
        d.editor()->setPlainText(QStringLiteral("Žádost "));
        // With the cursor at the end, insertItem appends the column after the typed text as
        // [frxDBDataset1."ico"].
        d.editor()->moveCursor(QTextCursor::End);
        const auto items =
            d.insertList()->findItems(QStringLiteral("ico"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        d.insertItem(items.front());
        d.accept();
    });
    w->editText(title);
    const QString newText = QStringLiteral("Žádost [frxDBDataset1.\"ico\"]");
    EXPECT_EQ(textAt(doc, title).text, newText);

    // A larger font from the properties panel.
    auto *size = w->findChild<QDoubleSpinBox *>(QStringLiteral("propFontSize"));
    ASSERT_NE(size, nullptr);
    size->setValue(18);
    EXPECT_EQ(textAt(doc, title).font.size, 18);

    // The offscreen platform does not hand activation back after a dialog.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The shortcut reaches the window only while it is active. After the save, wasSaved is true
    // and the modified mark is cleared.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w->wasSaved());
    EXPECT_FALSE(w->isWindowModified());

    // Reading the file back checks what was written rather than the in-memory template.
    const Template saved = loadTemplate(path);
    ASSERT_EQ(saved.pages.size(), original.pages.size());
    const auto &savedText = std::get<TextObject>(saved.pages[0].objects[size_t(title)]);
    EXPECT_EQ(savedText.rect, moved);
    EXPECT_EQ(savedText.text, newText);
    EXPECT_EQ(savedText.font.size, 18);
    // Everything else as it was.
    for (size_t i = 0; i < original.pages[0].objects.size(); ++i) {
        if (int(i) != title) {
            EXPECT_TRUE(saved.pages[0].objects[i] == original.pages[0].objects[i]) << i;
        }
    }
    // The variables with the values the print command set.
    auto value = [&saved](const char *name) {
        for (const Variable &v : saved.variables)
            if (v.name == QLatin1String(name))
                return v.value;
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(value("txt_01"), QStringLiteral("'Obchodní firma'"));
    EXPECT_EQ(value("rok1"), QStringLiteral("'2012'"));
    EXPECT_EQ(value("rok2"), QStringLiteral("'2013'"));
    // original already held the three variables, so equal counts mean saving added or dropped
    // none.
    EXPECT_EQ(saved.variables.size(), original.variables.size());

    // Undo goes back to the template as loaded, redo to what was saved.
    QUndoStack *undo = doc.undoStack();
    // Undoing every step restores the loaded template exactly and marks the window modified,
    // because the clean point is the saved state. Redoing every step returns to the saved template
    // and clears the mark again.
    while (undo->canUndo())
        undo->undo();
    EXPECT_TRUE(report.templ() == original);
    EXPECT_TRUE(w->isWindowModified());
    while (undo->canRedo())
        undo->redo();
    EXPECT_TRUE(report.templ() == saved);
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(DesignerTest, MissingTemplateStartsEmptyA4AndSavingCreatesTheFile) {
    // No file exists at the path, so loading fails. The designer must then start from an empty A4
    // portrait page with 10 mm margins.
    ASSERT_FALSE(report.loadFromFile(path));
    report.setFileName(path);
    report.setVariable(QStringLiteral("rok2"), QStringLiteral("'2013'"));
    auto w = open();
    DesignDocument &doc = w->document();

    const Page &page = doc.page();
    EXPECT_EQ(page.paper, QStringLiteral("A4"));
    EXPECT_EQ(page.size, QSizeF(210, 297));
    EXPECT_EQ(page.orientation, Orientation::Portrait);
    EXPECT_TRUE(page.margins == (Margins{10, 10, 10, 10}));
    EXPECT_TRUE(page.objects.empty());

    // A text placed with a click of the text tool gets the default font.
    action(*w, "toolText")->trigger();
    click(w->canvas(), QPointF(20, 30));
    ASSERT_EQ(doc.page().objects.size(), 1u);
    const TextObject &t = textAt(doc, 0);
    EXPECT_EQ(t.font.family, QStringLiteral("Tahoma"));
    EXPECT_DOUBLE_EQ(t.font.size, 9.75);
    EXPECT_EQ(t.rect.topLeft(), QPointF(20, 30));
    EXPECT_EQ(w->canvas()->tool(), DesignCanvas::Tool::Select);

    // Saving to a path with no file creates it, and the single variable set before opening is
    // written along with the page.
    action(*w, "actionSave")->trigger();
    ASSERT_TRUE(QFile::exists(path));
    const Template saved = loadTemplate(path);
    ASSERT_EQ(saved.pages.size(), 1u);
    EXPECT_EQ(saved.pages[0].paper, QStringLiteral("A4"));
    EXPECT_TRUE(saved.pages[0].margins == (Margins{10, 10, 10, 10}));
    ASSERT_EQ(saved.pages[0].objects.size(), 1u);
    EXPECT_EQ(std::get<TextObject>(saved.pages[0].objects[0]).font.family,
              QStringLiteral("Tahoma"));
    ASSERT_EQ(saved.variables.size(), 1u);
    EXPECT_EQ(saved.variables[0].value, QStringLiteral("'2013'"));
}

TEST_F(DesignerTest, RubberBandCtrlClickClipboardAndDelete) {
    loadSmall();
    auto w = open();
    DesignDocument &doc = w->document();
    DesignCanvas *canvas = w->canvas();

    // A band from an empty spot over A and B.
    drag(canvas, QPointF(5, 5), QPointF(60, 45));
    EXPECT_EQ(doc.selection(), (std::vector<int>{0, 1}));
    click(canvas, QPointF(120, 14), Qt::ControlModifier); // adds C
    EXPECT_EQ(doc.selection(), (std::vector<int>{0, 1, 2}));
    click(canvas, QPointF(30, 34), Qt::ControlModifier); // drops B
    EXPECT_EQ(doc.selection(), (std::vector<int>{0, 2}));
    // A plain click replaces the whole selection with the object under the point.
    click(canvas, QPointF(80, 60)); // the line
    EXPECT_EQ(doc.selection(), std::vector<int>{3});
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(doc.selection().empty());

    // Copy A and C, paste: two new objects 5 mm off, selected, renamed.
    doc.setSelection({0, 2});
    action(*w, "actionCopy")->trigger();
    action(*w, "actionPaste")->trigger();
    ASSERT_EQ(doc.page().objects.size(), 7u);
    EXPECT_EQ(doc.selection(), (std::vector<int>{5, 6}));
    EXPECT_EQ(textAt(doc, 5).rect.topLeft(), QPointF(15, 15));
    EXPECT_EQ(textAt(doc, 5).text, QStringLiteral("[txt_01]"));
    EXPECT_NE(textAt(doc, 5).name, QStringLiteral("A"));
    EXPECT_EQ(textAt(doc, 6).rect.topLeft(), QPointF(105, 15));

    // Cut B, paste it back where it was.
    doc.setSelection({1});
    action(*w, "actionCut")->trigger();
    EXPECT_EQ(findText(doc.page(), QStringLiteral("[rok2]")), -1);
    action(*w, "actionPaste")->trigger();
    const int b = findText(doc.page(), QStringLiteral("[rok2]"));
    ASSERT_GE(b, 0);
    EXPECT_EQ(textAt(doc, b).rect, QRectF(10, 30, 40, 8));

    // Delete, then undo all of it.
    action(*w, "actionSelectAll")->trigger();
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_TRUE(doc.page().objects.empty());
    while (doc.undoStack()->canUndo())
        doc.undoStack()->undo();
    EXPECT_TRUE(report.templ() == smallTemplate());
}

TEST_F(DesignerTest, GripsResizeBoxesAndMoveLineEnds) {
    loadSmall();
    auto w = open();
    DesignDocument &doc = w->document();
    DesignCanvas *canvas = w->canvas();

    // (125, 95) lies inside the rectangle at (100, 80), 50 by 30, which is object 4.
    click(canvas, QPointF(125, 95)); // the rectangle
    ASSERT_EQ(doc.selection(), std::vector<int>{4});
    // The bottom-right corner sits at (150, 110). Dragging it by (10, 5) grows the rectangle to 60
    // by 35 with its top-left fixed.
    drag(canvas, QPointF(150, 110), QPointF(160, 115)); // bottom-right grip
    EXPECT_EQ(std::get<RectObject>(*doc.object(4)).rect, QRectF(100, 80, 60, 35));
    // (100, 97.5) is the midpoint of the left edge. Dragging it to x 170, past the right side at
    // 160, leaves a box 1 mm wide at x 159 instead of a flipped one.
    drag(canvas, QPointF(100, 97.5), QPointF(170, 97.5)); // left grip past the right side
    EXPECT_EQ(std::get<RectObject>(*doc.object(4)).rect, QRectF(159, 80, 1, 35));

    click(canvas, QPointF(80, 60));                   // the line
    // (150, 60) is the line's end point. Dragging that grip moves only the end, and the start
    // stays at (10, 60).
    drag(canvas, QPointF(150, 60), QPointF(150, 70)); // its end
    const auto &l = std::get<LineObject>(*doc.object(3));
    EXPECT_EQ(l.from, QPointF(10, 60));
    EXPECT_EQ(l.to, QPointF(150, 70));

    // Keys: Ctrl moves in tenths, Shift resizes; repeated keys undo as one.
    click(canvas, QPointF(30, 14)); // A
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
    // Repeated 0.1 steps gather floating-point error, so the position is compared within a
    // tolerance.
    EXPECT_NEAR(textAt(doc, 0).rect.x(), 9.7, 1e-9);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(textAt(doc, 0).rect.width(), 41, 1e-9);
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    EXPECT_EQ(textAt(doc, 0).rect, QRectF(10, 10, 40, 8));
}

TEST_F(DesignerTest, PropertiesPanelChangesEverySelectedObject) {
    loadSmall();
    auto w = open();
    DesignDocument &doc = w->document();
    PropertiesPanel *panel = w->properties();
    // A and B are selected. steps records the undo count, so that each panel change can be counted
    // as a step.
    doc.setSelection({0, 1});
    const int steps = doc.undoStack()->count();

    // Six different fields are changed, and each must become one undo step applied alike to both
    // selected texts.
    panel->findChild<QCheckBox *>(QStringLiteral("propBold"))->setChecked(true);
    panel->findChild<QDoubleSpinBox *>(QStringLiteral("propX"))->setValue(25);
    panel->findChild<QCheckBox *>(QStringLiteral("propFrameBottom"))->setChecked(true);
    panel->findChild<QCheckBox *>(QStringLiteral("propWrap"))->setChecked(true);
    auto *align = panel->findChild<QComboBox *>(QStringLiteral("propAlign"));
    // The alignment items carry the HAlign value as item data, so the index is found through that
    // data.
    align->setCurrentIndex(align->findData(int(HAlign::Right)));
    panel->findChild<QCheckBox *>(QStringLiteral("propFill"))->setChecked(true);
    for (int i : {0, 1}) {
        const TextObject &t = textAt(doc, i);
        EXPECT_TRUE(t.font.bold);
        EXPECT_EQ(t.rect.x(), 25);
        EXPECT_TRUE(t.frame.bottom && !t.frame.top);
        EXPECT_TRUE(t.wordWrap);
        EXPECT_EQ(t.hAlign, HAlign::Right);
        EXPECT_TRUE(t.fill.isValid());
    }
    EXPECT_FALSE(textAt(doc, 2).font.bold); // not selected
    EXPECT_EQ(doc.undoStack()->count(), steps + 6);

    // Repeated changes of one field are one step.
    auto *fontSize = panel->findChild<QDoubleSpinBox *>(QStringLiteral("propFontSize"));
    // Three values in a row on the same field merge into one undo step. Undoing it brings back
    // size 10, the size these texts had before.
    fontSize->setValue(11);
    fontSize->setValue(12);
    fontSize->setValue(13);
    EXPECT_EQ(doc.undoStack()->count(), steps + 7);
    doc.undoStack()->undo();
    EXPECT_EQ(textAt(doc, 0).font.size, 10);

    // A line shows its start and its way to the end; a rectangle its width.
    doc.setSelection({3});
    // For a line, W shows the x distance from start to end: 150 - 10 = 140.
    EXPECT_EQ(panel->findChild<QDoubleSpinBox *>(QStringLiteral("propW"))->value(), 140);
    panel->findChild<QDoubleSpinBox *>(QStringLiteral("propLineWidth"))->setValue(2);
    EXPECT_EQ(std::get<LineObject>(*doc.object(3)).width, 2);
    // Fill does not apply to a line, so its check box is disabled.
    EXPECT_FALSE(panel->findChild<QCheckBox *>(QStringLiteral("propFill"))->isEnabled());
}

TEST_F(DesignerTest, PageSetupChangesPaperOrientationAndMargins) {
    loadSmall();
    auto w = open();
    DesignDocument &doc = w->document();
    // The dialog answers A5, landscape and a left margin (box 0) of 15 mm. The stored size then
    // stays 148 by 210 while the canvas's size hint turns wider than tall.
    whenModal<PageSetupDialog>([](PageSetupDialog &d) {
        d.paperBox()->setCurrentIndex(d.paperBox()->findData(QStringLiteral("A5")));
        d.landscapeButton()->setChecked(true);
        d.marginBox(0)->setValue(15);
        d.accept();
    });
    w->pageSetup();
    EXPECT_EQ(doc.page().paper, QStringLiteral("A5"));
    EXPECT_EQ(doc.page().size, QSizeF(148, 210));
    EXPECT_EQ(doc.page().orientation, Orientation::Landscape);
    EXPECT_EQ(doc.page().margins.left, 15);
    EXPECT_EQ(w->canvas()->sizeHint().width() > w->canvas()->sizeHint().height(), true);
    // A single undo step reverts paper, orientation and margins together.
    doc.undoStack()->undo();
    EXPECT_EQ(doc.page().paper, QStringLiteral("A4"));
    EXPECT_EQ(doc.page().orientation, Orientation::Portrait);
}

TEST_F(DesignerTest, DesignReportIsModalOnceAndOffersTheDatasetColumns) {
    loadSmall();
    // The dataset supplies the column names offered in the text dialog, nazevpodni among them.
    MemoryDataSet row = test::sampleRow();
    report.setDataSet(&row);
    bool nestedOpened = true;
    QStringList offered;
    // The outer designReport call below shows this window modally and waits. All checks therefore
    // run inside this callback, which closes the window at the end so the call can return.
    whenModal<DesignerWindow>([&](DesignerWindow &w) {
        // A second designer on the same report does not open.
        nestedOpened = designReport(report, {}, &w);
        whenModal<TextDialog>([&](TextDialog &d) {
            // A wildcard match over all levels collects every offered name. The dialog is then
            // cancelled, so text 0 stays unchanged.
            const auto items = d.insertList()->findItems(QStringLiteral("*"),
                                                         Qt::MatchWildcard | Qt::MatchRecursive);
            for (QTreeWidgetItem *i : items)
                offered << i->text(0);
            d.reject();
        });
        w.editText(0);
        w.close();
    });
    // The outer call, which showed the window, returns false as well. No edit was made and no file
    // was written.
    EXPECT_FALSE(designReport(report, {}, nullptr));
    EXPECT_FALSE(nestedOpened);
    // The offered names include dataset columns, report variables and the Page# entry.
    EXPECT_TRUE(offered.contains(QStringLiteral("nazevpodni")));
    EXPECT_TRUE(offered.contains(QStringLiteral("txt_01")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Page#")));
    EXPECT_FALSE(QFile::exists(path)); // closing asked nothing and saved nothing
}

TEST_F(DesignerTest, SaveErrorShowsInTheEngineErrorBox) {
    loadSmall();
    // The parent directory does not exist, so the save fails. The single error goes through the
    // engine error handler, and the scoped handler collects it.
    report.setFileName(dir.filePath(QStringLiteral("chybi/zadost.fr3")));
    QStringList errors;
    ScopedEngineErrorHandler handler([&](const QString &m) { errors << m; });
    auto w = open();
    EXPECT_FALSE(w->save());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\nCannot create file")))
        << errors[0].toStdString();
    EXPECT_FALSE(w->wasSaved());
}

// Pictures for a look at the window: written when VARNOK_SHOTS names a
// directory.
TEST_F(DesignerTest, Screenshots) {
    // The test is skipped unless the variable is set. Otherwise it writes four images and checks
    // only that each save succeeds.
    const QString shots = qEnvironmentVariable("VARNOK_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "VARNOK_SHOTS not set";
    QDir().mkpath(shots);
    loadShipped();
    auto w = open();
    w->resize(1400, 1000);
    const int title = findText(w->document().page(), QStringLiteral("[txt_77] [rok2]"));
    w->document().setSelection({title});
    // The short waits let pending paint events run before grabbing.
    QTest::qWait(50);
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/designer.png")));
    EXPECT_TRUE(w->properties()->grab().save(shots + QStringLiteral("/properties.png")));
    w->document().setSelection({findText(w->document().page(), QStringLiteral("[txt_01]"))});
    whenModal<TextDialog>([&](TextDialog &d) {
        QTest::qWait(20);
        EXPECT_TRUE(d.grab().save(shots + QStringLiteral("/textdialog.png")));
        d.reject();
    });
    w->editText(w->document().selection().front());
    whenModal<PageSetupDialog>([&](PageSetupDialog &d) {
        QTest::qWait(20);
        EXPECT_TRUE(d.grab().save(shots + QStringLiteral("/pagesetup.png")));
        d.reject();
    });
    w->pageSetup();
}

} // namespace

TEST_F(DesignerTest, OpenAndNewFromTemplateStartInTheirDirectories) {
    loadSmall();
    // Separate directories for templates, other files and saves, so the directory each command
    // starts in can be told apart.
    QDir(dir.path()).mkpath(QStringLiteral("sablony"));
    QDir(dir.path()).mkpath(QStringLiteral("jine"));
    const QString templates = dir.filePath(QStringLiteral("sablony"));
    const QString others = dir.filePath(QStringLiteral("jine"));
    const QString other = others + QStringLiteral("/jina.fr3");
    const QString pattern = templates + QStringLiteral("/vzor.fr3");
    ASSERT_TRUE(QFile::copy(kShipped, other));
    ASSERT_TRUE(QFile::copy(kShipped, pattern));
    const Template shipped = loadTemplate(kShipped);

    DesignerOptions options;
    // The option directories end with a slash, while the file dialog's directory is compared as an
    // absolute path without it.
    options.saveDir = dir.path() + u'/';
    options.openDir = others + u'/';
    options.templateDir = templates + u'/';
    auto w = open(options);
    // An edit first: opening asks to save it; "neuložit" drops it.
    w->document().change(QStringLiteral("x"),
                         [](DesignState &s) { s.templ.pages[0].objects.clear(); });
    // change() records a named undo step that edits the state through the callback. Clearing the
    // page's objects marks the document modified, so opening must ask first.
    ASSERT_TRUE(w->document().isModified());

    // The commands ask in their directories; the file itself is then
    // opened as the dialog's answer would open it (the file dialog's own
    // selection depends on its directory reader, so it is cancelled here).
    QString shownDir;
    // Records the directory the file dialog starts in, then cancels it.
    auto cancelIn = [&](QFileDialog &d) {
        shownDir = d.directory().absolutePath();
        d.reject();
    };
    // The save question comes first. The file dialog callback is registered inside it, so that it
    // waits for the dialog that follows the answer.
    whenModal<QMessageBox>([&](QMessageBox &box) {
        whenModal<QFileDialog>(cancelIn);
        press(box, "neuložit");
    });
    action(*w, "actionOpen")->trigger();
    EXPECT_EQ(shownDir, QDir(others).absolutePath());
    EXPECT_EQ(report.fileName(), path); // cancelled: nothing changed
    // With false, the file is opened as itself: the report takes its name, the undo history starts
    // empty and the title shows the file name.
    ASSERT_TRUE(w->openFile(other, false));
    EXPECT_EQ(report.fileName(), other);
    EXPECT_EQ(report.templ().pages.size(), shipped.pages.size());
    EXPECT_FALSE(w->document().isModified());
    EXPECT_FALSE(w->document().undoStack()->canUndo());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("jina.fr3")));
    EXPECT_FALSE(QFileInfo(path).exists()); // the discarded edit was not saved

    whenModal<QFileDialog>(cancelIn); // unmodified: no question first
    action(*w, "actionNewFromTemplate")->trigger();
    EXPECT_EQ(shownDir, QDir(templates).absolutePath());
    // With true, the file serves as a pattern: its pages are loaded, but the report gets no file
    // name and the title reads as a new report.
    ASSERT_TRUE(w->openFile(pattern, true));
    EXPECT_TRUE(report.fileName().isEmpty()); // a new report: saving asks for a name
    EXPECT_EQ(report.templ().pages.size(), shipped.pages.size());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("nová sestava")));

    // "zpět" at the question keeps the edits and asks for no file.
    w->document().change(QStringLiteral("x"),
                         [](DesignState &s) { s.templ.pages[0].objects.clear(); });
    // Cleared so that any file dialog opening after "zpět" would show up as a non-empty directory.
    shownDir.clear();
    whenModal<QMessageBox>([](QMessageBox &box) { press(box, "zpět"); });
    action(*w, "actionOpen")->trigger();
    EXPECT_TRUE(shownDir.isEmpty());
    EXPECT_TRUE(w->document().isModified());

    // A file that is no template leaves the report as it was.
    const QString broken = others + QStringLiteral("/rozbita.fr3");
    // Plain bytes that are no template at all.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("tohle neni sablona");
    f.close();
    const auto before = report.templ().pages.size();
    QStringList errors;
    ScopedEngineErrorHandler handler([&](const QString &m) { errors << m; });
    // The failed open reports one engine error and leaves the pages as they were. The file name is
    // still the empty one left by the pattern open.
    EXPECT_FALSE(w->openFile(broken, false));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(report.templ().pages.size(), before);
    EXPECT_TRUE(report.fileName().isEmpty());
}

TEST_F(DesignerTest, ZoomGridAndSizeAreKeptForTheUser) {
    loadSmall();
    {
        auto w = open();
        w->findChild<QComboBox *>(QStringLiteral("zoom"))
            ->setCurrentIndex(w->findChild<QComboBox *>(QStringLiteral("zoom"))->findData(150));
        action(*w, "actionGrid")->setChecked(false);
        action(*w, "actionSnap")->setChecked(false);
        w->resize(760, 540); // within the offscreen platform's 800 x 600 screen
    }
    auto w = open();
    EXPECT_EQ(w->findChild<QComboBox *>(QStringLiteral("zoom"))->currentData().toInt(), 150);
    EXPECT_FALSE(w->canvas()->gridVisible());
    EXPECT_FALSE(w->canvas()->snapToGrid());
    EXPECT_EQ(w->size(), QSize(760, 540));
}

// Closing a changed template asks "uložit / neuložit / zpět", by the
// close button as by Esc; an unchanged one closes at once.
TEST_F(DesignerTest, ClosingAChangedTemplateAsksSaveDiscardOrBack) {
    // One closing scenario. It says whether the save question must appear and which button answers
    // it, and whether Esc or the close button is used. It also says whether an edit is made first,
    // and whether the window should end closed and the file saved.
    struct Case {
        const char *what;
        const char *answer; // nullptr: no question expected
        bool escape;        // Esc instead of the close button
        bool change;
        bool closed, saved;
    };
    // The Esc cases close through reject() and must ask the same question as the close button.
    const Case cases[] = {
        {"unchanged", nullptr, false, false, true, false},
        {"uložit", "uložit", false, true, true, true},
        {"neuložit", "neuložit", false, true, true, false},
        {"zpět", "zpět", false, true, false, false},
        {"zpět after Esc", "zpět", true, true, false, false},
        {"neuložit after Esc", "neuložit", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file, so a file found afterwards means that case saved.
        QFile::remove(path);
        loadSmall();
        auto w = open();
        if (c.change) {
            // Deleting object 0 makes the template modified.
            w->document().setSelection({0});
            w->deleteSelected();
        }
        QString question;
        QStringList buttons;
        if (c.answer) {
            whenModal<QMessageBox>([&](QMessageBox &box) {
                question = box.text();
                for (QAbstractButton *b : box.buttons())
                    buttons << b->text();
                press(box, c.answer);
            });
        }
        if (c.escape)
            w->reject();
        else
            w->close();
        // The short wait lets a deferred hide finish before visibility is read.
        QTest::qWait(20);
        EXPECT_EQ(!w->isVisible(), c.closed);
        EXPECT_EQ(QFile::exists(path), c.saved);
        if (c.answer) {
            EXPECT_EQ(question, QStringLiteral("Šablona sestavy má neuložené změny. Uložit je?"));
            EXPECT_EQ(buttons.size(), 3);
            for (const char *b : {"uložit", "neuložit", "zpět"})
                EXPECT_TRUE(buttons.contains(QString::fromUtf8(b))) << b;
        }
        // A window kept open by "zpět" is marked clean, so the final close asks nothing before the
        // next case.
        if (w->isVisible()) {
            w->document().undoStack()->setClean();
            w->close();
        }
    }
}
