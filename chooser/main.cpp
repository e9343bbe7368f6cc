// The company chooser: lists the companies and starts varnok05 for the one
// the clerk picks. Reads the same varnok05.ini and connects the same way.
#include "app/configuration.h"
#include "chooser/chooserwindow.h"
#include "records/connection.h"
#include "ui/application.h"
#include "ui/guard.h"

#include <QDir>
#include <QTimer>

int main(int argc, char **argv) {
    varnok::TApplication app(argc, argv);
    const QString programDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';

    varnok::ZConnection connection;
    bool configured = false;
    auto load = [&] {
        if (!configured) {
            varnok::readConnectionSettings(programDir + QStringLiteral("../varnok05.ini"),
                                           connection);
            configured = true;
        }
        if (!connection.connected())
            varnok::chooser::openSession(connection);
        return varnok::chooser::loadCompanies(connection);
    };
    varnok::chooser::ChooserWindow window(load, varnok::chooser::Launcher(programDir));
    window.show();
    // For start-up checks: end once the window with its list is shown.
    if (qEnvironmentVariableIsSet("VARNOK05_QUIT_WHEN_IDLE"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
