// "tisk" on the real window over a row of the test server: the PDF beside
// the program, the preview, the unsaved-changes warning, German, design
// mode. Printing sends no statement: the row's pending edits stay pending.
#include "app/state.h"
#include "printing/preview.h"
#include "records/query.h"
#include "tests/designer/whenmodal.h"
#include "tests/printing/previewcloser.h"
#include "tests/support/clerkhome.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Clicks the print button of the real main form over a row inserted on the test server and checks
// the PDF written beside the program, the preview shown, the unsaved-changes question, the German
// switch and design mode. SetUp copies the report template into the program directory, inserts one
// zadost_kredit row, opens the form on it and then clears the recorded statements, so each test
// sees only what its own actions send. DialogAnswerer and PreviewCloser stay in scope while print
// is clicked, handling the modal windows that appear and recording their texts and counts.
class PrintFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        // The template goes into the program directory, the same directory in which pdfPath looks
        // for the exported file.
        QFile::copy(QStringLiteral(VARNOK_SOURCE_DIR "/resources/zadost.fr3"),
                    fx->programDir() + QStringLiteral("zadost.fr3"));
        fx->db().exec(
            QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, prodej01, "
                           "prodej01_min, prodejce, prodejce_min, "
                           "zadost, kredit, pozn_duvod, priznani) values ('123', 2017, 'Statek "
                           "Kouřim', 1850000, 1710000, "
                           "1850000, 1710000, 4500000, 5445000, 'Nákup osiva', '2017-03-14')"));
        DialogAnswerer none({});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
        // Statements sent while opening the row are dropped so that tests compare only what
        // printing sends.
        fx->statements.clear();
    }
    TForm1 &form() { return fx->form(); }
    ZQuery &q() { return *form().ZQuery1; }
    // A real mouse click, so the command takes the same path as a user's click.
    void print() { QTest::mouseClick(form().suiButton2, Qt::LeftButton); }
    // Puts the query into edit mode and changes the name without posting, leaving a pending change
    // for the print command to notice.
    void editName() {
        q().edit();
        q().fieldByName(QStringLiteral("nazevpodni"))
            .setAsString(QStringLiteral("Neuložený název"));
    }
    QString pdfPath() const { return fx->programDir() + QStringLiteral("zadost.pdf"); }
    QString pdfText() const {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), pdfPath(), QStringLiteral("-")});
        p.waitForFinished(60000);
        // No-break spaces in the extracted text, such as digit group separators, become plain
        // spaces so that expectations like 1 850 000 can use ordinary spaces.
        return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), u' ');
    }

    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(PrintFormTest, PrintsTheOpenRow) {
    DialogAnswerer answers({});
    PreviewCloser closer;
    print();
    EXPECT_EQ(answers.texts, QStringList()); // nothing unsaved: no warning
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(closer.pages, 2);
    const QString text = pdfText();
    EXPECT_TRUE(text.contains(QStringLiteral("Žádost o přiznání kreditu 2017")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Statek Kouřim")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 850 000")));
    // The kredit value with digit grouping and a decimal comma; the next line is the priznani date
    // written day.month.year.
    EXPECT_TRUE(text.contains(QStringLiteral("5 445 000,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("14.3.2017")));
    // Printing sent no SQL statement, and the print language is still cj.
    EXPECT_EQ(fx->statements, QStringList());
    EXPECT_EQ(state().PrintLanguage, QStringLiteral("cj"));
}

TEST_F(PrintFormTest, UnsavedEditsAndZpetStopsEverything) {
    editName();
    // This answer stops the print: no preview, no file, and the edit stays pending.
    DialogAnswerer answers({2});
    PreviewCloser closer;
    print();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(fx->statements, QStringList());
}

TEST_F(PrintFormTest, UnsavedEditsPrintAndStayUnsaved) {
    editName();
    {
        // This answer prints despite the unsaved edit.
        DialogAnswerer answers({1});
        PreviewCloser closer;
        print();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
        EXPECT_EQ(closer.shown, 1);
    }
    // The PDF shows the edited name, so printing takes field values from the query's pending
    // buffer, not from the server.
    EXPECT_TRUE(pdfText().contains(QStringLiteral("Neuložený název")));
    // Printing stored nothing: the edit is still pending, the server still
    // has the old name, and closing will warn about it.
    EXPECT_EQ(fx->statements, QStringList());
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(fx->db().scalar(QStringLiteral("select nazevpodni from zadost_kredit")),
              QStringLiteral("Statek Kouřim"));
    // Giving the stopping answer to the close warning keeps the form open.
    DialogAnswerer atClose({2});
    form().close();
    EXPECT_EQ(atClose.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
    EXPECT_TRUE(form().isVisible());
}

TEST_F(PrintFormTest, GermanWhileTheBoxIsTicked) {
    // A ticked box prints German for this print only: PrintLanguage stays cj and the box stays
    // ticked.
    form().suiCheckBox1->setChecked(true);
    PreviewCloser closer;
    print();
    EXPECT_EQ(closer.shown, 1);
    const QString text = pdfText();
    EXPECT_TRUE(text.contains(QStringLiteral("Antrag auf Kreditgewährung 2017")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Žádost o přiznání")));
    EXPECT_EQ(state().PrintLanguage, QStringLiteral("cj"));
    EXPECT_TRUE(form().suiCheckBox1->isChecked());
}

TEST_F(PrintFormTest, AfterTheHotKeyTheDesignerInsteadOfAPrint) {
    // The flag makes the next print command open the designer instead; it is reset after that one
    // use, so the second click prints as usual.
    state().DesignRequested = true;
    PreviewCloser closer;
    // The window's print command opens the real designer: close it.
    int designers = 0;
    // The designer is modal, so a polling timer finds it by class name and closes it, letting
    // print return.
    QTimer designerCloser;
    designerCloser.setInterval(20);
    QObject::connect(&designerCloser, &QTimer::timeout, [&designers] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && QByteArray(w->metaObject()->className()).contains("Designer")) {
            ++designers;
            w->close();
        }
    });
    designerCloser.start();
    print();
    EXPECT_EQ(designers, 1);
    EXPECT_FALSE(state().DesignRequested);
    EXPECT_EQ(closer.shown, 0);
    EXPECT_FALSE(QFile::exists(pdfPath()));
    print();
    EXPECT_EQ(closer.shown, 1);
    EXPECT_TRUE(QFile::exists(pdfPath()));
}

// From the window's preview the spreadsheet export proposes this
// application's name in the clerk's documents folder.
TEST_F(PrintFormTest, SpreadsheetExportProposesTheApplicationsNameInTheDocumentsFolder) {
    QTemporaryDir dir;
    // ClerkHome points the clerk's home at the temporary directory, which makes the proposed path
    // predictable.
    const ClerkHome home(dir.path());
    QString proposed;
    PreviewCloser closer;
    // whileShown runs while the preview is modal; whenModal reads the proposed file from the file
    // dialog and rejects it, so nothing is written.
    closer.whileShown = [&] {
        auto *preview = qobject_cast<printing::PreviewWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        for (QAction *a : preview->exportMenu()->actions()) {
            if (!a->text().startsWith(QStringLiteral("Sešit Excel")))
                continue;
            whenModal<QFileDialog>([&](QFileDialog &d) {
                proposed = d.selectedFiles().value(0);
                d.reject();
            });
            a->trigger();
        }
    };
    print();
    EXPECT_EQ(closer.shown, 1);
    // The proposed name is built from the row's ico and rok, 123 and 2017.
    EXPECT_EQ(proposed, home.documents() + QStringLiteral("/123_2017.xlsx"));
}
