#include "app/configuration.h"

#include "app/inifile.h"
#include "common/error.h"
#include "records/connection.h"
#include "records/hostlist.h"

#include <QDir>

namespace varnok {

void readConnectionSettings(const QString &iniPath, ZConnection &c) {
    const IniFile ini(iniPath);
    try {
        ini.checkReadable();
    } catch (const Error &e) {
        // The built-in server is not the office's: nothing connects until
        // the file can be read.
        c.SettingsError =
            QStringLiteral("Nastavení připojení k databázi nelze načíst. %1\nSprávce musí "
                           "uživateli povolit čtení tohoto souboru (v instalaci z balíčku: "
                           "přidat jej do skupiny varnok05; uživatel se pak musí odhlásit a "
                           "znovu přihlásit).")
                .arg(e.message());
        throw Error(c.SettingsError);
    }
    c.SettingsError.clear();
    const QString section = QStringLiteral("LogOn");
    c.HostName = ini.readString(section, QStringLiteral("IP"), c.HostName);
    c.Password = ini.readString(section, QStringLiteral("Password"), c.Password);
    c.User = ini.readString(section, QStringLiteral("User"), c.User);
    const QString port =
        ini.readString(section, QStringLiteral("SQLport"), QString::number(c.Port));
    try {
        c.Port = toIntOrThrow(port);
    } catch (const Error &) {
        // The database key after it is not read: the built-in port and
        // database would reach another server or database than the office's.
        c.SettingsError =
            QStringLiteral("Nastavení připojení k databázi v souboru „%1“ je chybné: SQLport=%2 "
                           "není číslo portu.\nProgram se k databázi nepřipojí, dokud správce "
                           "soubor neopraví.")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(iniPath)), port);
        throw;
    }
    c.Database = ini.readString(section, QStringLiteral("Database"), c.Database);
    // IP= may list several servers; one that cannot be read stops every
    // connect with the same message rather than reaching half the list.
    try {
        serverAddresses(c.HostName, c.Port);
    } catch (const Error &e) {
        c.SettingsError = QStringLiteral("Nastavení připojení k databázi v souboru „%1“ je chybné. "
                                         "%2\nProgram se k databázi nepřipojí, dokud správce "
                                         "soubor neopraví.")
                              .arg(QDir::toNativeSeparators(QDir::cleanPath(iniPath)), e.message());
        throw Error(c.SettingsError);
    }
}

} // namespace varnok
