#include "printing/errorbox.h"

#include "printing/engineerror.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace varnok::printing {

namespace {

// A word longer than this gets break opportunities (zero-width spaces),
// so that a path or an expression without blanks still wraps.
constexpr int kLongestWord = 40;
// The box shows at most this much of a message: the engine quotes template
// text, which can be any length.
constexpr int kLongestMessage = 2000;

QString wrappable(const QString &message) {
    QString text = message.size() > kLongestMessage
                       ? message.left(kLongestMessage) + QChar(0x2026) // …
                       : message;
    QString out;
    out.reserve(text.size() + text.size() / kLongestWord);
    int run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run > kLongestWord) {
            out += QChar(0x200B);
            run = 1;
        }
        out += ch;
    }
    return out;
}

} // namespace

void installEngineErrorBox() {
    if (report::hasEngineErrorHandler())
        return;
    report::setEngineErrorHandler([](const QString &message) {
        QWidget *owner = QApplication::activeWindow();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Chyba sestavy"), wrappable(message),
                        QMessageBox::Ok, owner);
        // The message label wraps within part of the screen, so the box
        // and its button never leave it.
        QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            label && screen) {
            label->setWordWrap(true);
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
        }
        box.exec();
    });
}

} // namespace varnok::printing
