#include "ui/guard.h"

#include "common/error.h"
#include "ui/fieldtitle.h"
#include "ui/form1.h"
#include "ui/stopmessage.h"

#include <QApplication>
#include <QWidget>

namespace varnok {

void showErrorBox(const QString &message) {
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    showStopMessage(owner, message);
}

namespace {

// The main window, whose fields an error may name: the active one, or the
// one there is.
const QWidget *mainWindow() {
    if (qobject_cast<TForm1 *>(QApplication::activeWindow()))
        return QApplication::activeWindow();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TForm1 *>(w))
            return w;
    return nullptr;
}

} // namespace

void runGuarded(void (*call)(void *), void *context) {
    try {
        call(context);
    } catch (const Abort &) {
        // "zpět" ends the command; nothing to report.
    } catch (const Error &e) {
        showErrorBox(clerkText(e, mainWindow()));
    } catch (const std::exception &e) {
        showErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace varnok
