// The window and its editors under a real X server (test.sh starts Xvfb and
// names it in VARNOK05_TEST_DISPLAY); skipped without one. The X keyboard
// grabs and the X clipboard behave there as on the user's desktop.
#include "app/state.h"
#include "printing/designer/textdialog.h"
#include "printing/exports/maildialog.h"
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Reads only the variable named by test.sh, not DISPLAY, so a desktop session's own DISPLAY does
// not turn these tests on.
bool haveDisplay() {
    return !qEnvironmentVariableIsEmpty("VARNOK05_TEST_DISPLAY");
}

// The do-while(0) makes the macro one statement, and GTEST_SKIP returns from the test body, so
// nothing after it runs without a display.
#define VARNOK_REQUIRE_DISPLAY()                                                                   \
    do {                                                                                           \
        if (!haveDisplay())                                                                        \
            GTEST_SKIP() << "no X server (VARNOK05_TEST_DISPLAY)";                                 \
    } while (0)

// Another X client holding Shift+Ctrl with every key, as another program
// or a second copy started with "/edit" does.
class KeyHolder {
public:
    // Connects to the server named by DISPLAY, the one Qt also talks to, as a client separate from
    // the program under test.
    KeyHolder() : m_c(xcb_connect(qgetenv("DISPLAY").constData(), nullptr)) {}
    // Disconnecting ends the grab, since X drops a client's grabs when it goes away.
    ~KeyHolder() { xcb_disconnect(m_c); }
    // The X error code, 0 when granted.
    int grab() {
        // The root window of the first screen, so the grab covers keys pressed in any window.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        // The checked request with xcb_request_check waits for the server's answer, so an error is
        // known before grab() returns.
        xcb_generic_error_t *e = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 1, root, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL,
                                      XCB_GRAB_ANY, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = e ? e->error_code : 0;
        // The error reply is allocated by xcb and must be freed; free of a null pointer does
        // nothing.
        free(e);
        return code;
    }

private:
    xcb_connection_t *m_c;
};

} // namespace

TEST(WindowX11, RefusedDesignKeyLeavesTheRestOfTheStartUp) {
    VARNOK_REQUIRE_SERVER();
    VARNOK_REQUIRE_DISPLAY();
    FormFixture fx;
    fx.db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni) values ('123', 2017, 'Statek')"));
    // Taking Shift+Ctrl first makes the program's own grab of the design key fail at start-up.
    KeyHolder other;
    ASSERT_EQ(other.grab(), 0);
    // Resets the global state so that values left by earlier tests cannot decide the checks below.
    state() = AppState();
    DialogAnswerer answers({1});
    TForm1 &form =
        fx.create({QStringLiteral("123"), QStringLiteral("2017"), QStringLiteral("/edit")});
    // The refused key must bring up exactly one message, the one answered with 1, and start-up
    // must go on past it.
    ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join(u'|').toStdString();
    EXPECT_TRUE(answers.texts.front().contains(QStringLiteral("\nSystem Error.  Code: 10.\n")))
        << answers.texts.front().toStdString();
    EXPECT_EQ(state().PrintLanguage, QStringLiteral("cj"));
    EXPECT_TRUE(form.ZConnection1->connected()) << "the configuration file was read";
    EXPECT_EQ(form.ZConnection1->HostName, fx.db().server().host);
    // The window opens its row as always; the designer stays out of reach.
    DialogAnswerer none({});
    fx.show();
    EXPECT_EQ(none.texts, QStringList());
    EXPECT_EQ(form.ZQuery1->fieldByName(QStringLiteral("nazevpodni")).asString(),
              QStringLiteral("Statek"));
    EXPECT_FALSE(state().DesignRequested);
}

TEST(WindowX11, PasteWithNothingOnTheClipboardDoesNothingInEveryTextEditor) {
    VARNOK_REQUIRE_DISPLAY();
    // Nobody owns the X clipboard: the data Qt gives has no format at all.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    ASSERT_TRUE(offered->formats().isEmpty()) << offered->formats().join(u' ').toStdString();

    // Declared outside the lambdas so the window outlives its maker and can be destroyed at the
    // end with an answer ready.
    std::unique_ptr<FormFixture> fx;
    struct Editor {
        const char *what;
        std::function<QPlainTextEdit *()> make;
    };
    // Holds the dialog made last; reset replaces and deletes the one before.
    std::unique_ptr<QWidget> owner;
    const Editor editors[] = {
        {"notes memo of the window",
         [&]() -> QPlainTextEdit * {
             // Without the database server the window cannot be made; the null return skips only
             // this editor.
             if (!ServerSettings::fromEnvironment().available())
                 return nullptr;
             fx = std::make_unique<FormFixture>();
             fx->db().exec(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni) "
                                          "values ('123', 2017, 'Statek')"));
             DialogAnswerer none({});
             fx->create({QStringLiteral("123"), QStringLiteral("2017")});
             fx->show();
             auto *memo = fx->form().findChild<QPlainTextEdit *>(QStringLiteral("suiDBMemo1"));
             fx->form().suiPageControl1->setCurrentIndex(3);
             return memo;
         }},
        {"designer's text dialog",
         [&]() -> QPlainTextEdit * {
             auto *d = new designer::TextDialog(QStringLiteral("abc"), {});
             owner.reset(d);
             d->show();
             return d->editor();
         }},
        {"e-mail body",
         [&]() -> QPlainTextEdit * {
             auto *d = new exports::MailDialog;
             owner.reset(d);
             d->show();
             return d->findChild<QPlainTextEdit *>(QStringLiteral("mailBody"));
         }},
    };
    for (const Editor &e : editors) {
        SCOPED_TRACE(e.what);
        QPlainTextEdit *editor = e.make();
        if (!editor)
            continue; // the window needs the test server
        QWidget *window = editor->window();
        window->activateWindow();
        // Key clicks reach the focused editor only once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        editor->setFocus(Qt::OtherFocusReason);
        editor->setPlainText(QStringLiteral("abc"));
        // The cursor at the end makes a real paste append, giving "abcd" below.
        editor->moveCursor(QTextCursor::End);
        // Both Ctrl+V and Shift+Insert are tried, as both are paste keys of a text editor.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("abc"));
        // A real paste still works.
        QGuiApplication::clipboard()->setText(QStringLiteral("d"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("abcd"));
        QGuiApplication::clipboard()->clear();
        // X hands the clipboard over asynchronously; polling until no format is offered again
        // gives the next editor the same empty start.
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
        owner.reset();
    }
    if (fx) {
        // The memo was edited, so closing the window may ask about it; 1 answers that question.
        DialogAnswerer discard({1});
        fx->destroy();
    }
}
