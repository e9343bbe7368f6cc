// Message boxes on a small screen: a long text, with or without spaces,
// wraps, and the box with its buttons stays within the screen. The
// offscreen platform is given a 1024 x 768 screen by its own main.
#include "common/messages.h"
#include "printing/engineerror.h"
#include "printing/errorbox.h"
#include "tests/ui/window_fixture.h"
#include "ui/messagedialog.h"
#include "ui/pagetables.h"
#include "ui/stopmessage.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

using namespace varnok;
using namespace varnok::test;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// The shown box fits the screen: its frame, its buttons, its text; the
// text is laid out on several lines.
void expectFits(TMessageDialog *d, const char *what) {
    const QRect screen = d->screen()->availableGeometry();
    ASSERT_EQ(screen.width(), kScreenWidth) << "the small screen";
    EXPECT_TRUE(screen.contains(d->frameGeometry()))
        << what << ": box " << d->frameGeometry().width() << " x " << d->frameGeometry().height();
    for (int n = 1; n <= 2; ++n) {
        QPushButton *b = d->button(n);
        if (b->isVisible()) {
            EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                << what << ": button " << n;
        }
    }
    auto *text = d->findChild<QLabel *>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    EXPECT_LE(text->x() + text->width(), d->width()) << what;
    EXPECT_GE(text->height(), 3 * text->fontMetrics().height()) << what << ": wrapped";
}

TEST(MessageFit, LongTextsWrapWithinTheScreen) {
    struct Case {
        const char *what;
        QString text;
    };
    const std::vector<Case> cases{
        {"one unbroken word", QString(700, u'7')},
        {"words", QStringLiteral("slovo ").repeated(120)},
        {"lines", QStringLiteral("řádek\n").repeated(200)},
    };
    for (const Case &c : cases) {
        TMessageDialog box;
        box.Text = c.text;
        box.ButtonCount = 2;
        box.IconType = TMessageDialog::Icon::Warning;
        bool seen = false;
        DialogAnswerer answer({1});
        answer.onShown = [&](const QString &shown) {
            seen = true;
            EXPECT_EQ(shown, c.text) << c.what << ": the text is kept whole";
            expectFits(TMessageDialog::active(), c.what);
        };
        EXPECT_EQ(box.ShowModal(), 1) << c.what;
        EXPECT_TRUE(seen) << c.what;
    }
}

// The report engine's own error box: a long message without blanks (a
// path, an expression) wraps, and the box with its button stays on the
// screen.
TEST(MessageFit, ReportEngineErrorBoxWithinTheScreen) {
    printing::installEngineErrorBox();
    const std::vector<QString> messages{QString(700, u'x'), QStringLiteral("chyba ").repeated(300),
                                        QStringLiteral("/cesta").repeated(100)};
    for (const QString &message : messages) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seen = true;
            const QRect screen = box->screen()->availableGeometry();
            ASSERT_EQ(screen.width(), kScreenWidth);
            EXPECT_TRUE(screen.contains(box->frameGeometry()))
                << "box " << box->frameGeometry().width() << " x " << box->frameGeometry().height();
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            ASSERT_TRUE(ok);
            EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            EXPECT_GE(label->height(), 3 * label->fontMetrics().height()) << "wrapped";
            box->accept();
        });
        report::showEngineError(message);
        EXPECT_TRUE(seen);
    }
}

class LongNumberTest : public WindowTest {};

// 700 characters typed or pasted into a number field of the real window:
// the error box that leaving the field gives fits the screen.
TEST_F(LongNumberTest, ErrorBoxOfA700CharacterNumberFits) {
    open();
    struct Case {
        QString field;
        QString text;
        bool paste;
    };
    const pages::Grid &production = pages::productionGrid();
    const std::vector<Case> cases{
        // integer column, typed
        {production.rows[0].cells[0].name, QString(700, u'9'), false},
        // decimal column, pasted
        {production.rows[0].cells[1].name, QStringLiteral("5e").repeated(350), true},
        // the credit page's liabilities
        {pages::creditGrid().rows[0].cells[1].name, QStringLiteral("1-").repeated(350), false},
    };
    for (const Case &c : cases) {
        TDBEdit *field = control(c.field);
        focus(field);
        if (c.paste) {
            field->clear();
            field->insert(c.text);
        } else {
            QTest::keyClicks(field, c.text);
        }
        bool seen = false;
        DialogAnswerer answer({1});
        answer.onShown = [&](const QString &shown) {
            seen = true;
            // The value is quoted shortened, so that the field and the
            // reason stay in sight.
            EXPECT_TRUE(shown.contains(msg::shortened(c.text))) << c.field.toStdString();
            EXPECT_FALSE(shown.contains(c.text)) << c.field.toStdString();
            expectFits(TMessageDialog::active(), qPrintable(c.field));
        };
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_TRUE(seen) << c.field.toStdString();
        QTest::keyClick(field, Qt::Key_Escape); // the stored value back
    }
}

} // namespace

int main(int argc, char **argv) {
    // A small screen, as on an office's old monitor.
    QTemporaryFile config;
    if (!config.open())
        return 2;
    config.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1,
                                    "height": %2, "logicalDpi": 96, "dpr": 1}]})")
                     .arg(kScreenWidth)
                     .arg(kScreenHeight)
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    // The preview's and the designer's kept sizes stay in this run.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
