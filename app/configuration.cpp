#include "app/configuration.h"

#include "app/inifile.h"
#include "app/readaccess.h"
#include "common/error.h"
#include "common/messages.h"
#include "records/connection.h"
#include "records/hostlist.h"

#include <QDir>
#include <QFileInfo>

namespace varnok {

void readConnectionSettings(const QString &iniPath, ZConnection &c) {
    const IniFile ini(iniPath);
    try {
        ini.checkReadable();
    } catch (const Error &e) {
        // The built-in server is not the office's: nothing connects until
        // the file can be read.
        const QString advice = readAccessAdvice(iniPath);
        c.SettingsError =
            msg::format(msg::Id::SettingsUnreadable,
                        {e.message(),
                         advice.isEmpty() ? msg::text(msg::Id::SettingsUnreadableAdvice) : advice});
        throw Error(c.SettingsError);
    }
    c.SettingsError.clear();
    c.SettingsFile = QFileInfo::exists(iniPath) ? iniPath : QString();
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
        c.SettingsError = msg::explained(
            msg::format(msg::Id::SettingsPort,
                        {QDir::toNativeSeparators(QDir::cleanPath(iniPath)), msg::shortened(port)}),
            msg::format(msg::Id::NotIntegerOriginal, {msg::shortened(port)}));
        throw Error(c.SettingsError);
    }
    c.Database = ini.readString(section, QStringLiteral("Database"), c.Database);
    // IP= may list several servers; one that cannot be read stops every
    // connect with the same message rather than reaching half the list.
    try {
        serverAddresses(c.HostName, c.Port);
    } catch (const Error &e) {
        c.SettingsError =
            msg::format(msg::Id::SettingsHostList,
                        {QDir::toNativeSeparators(QDir::cleanPath(iniPath)), e.message()});
        throw Error(c.SettingsError);
    }
}

} // namespace varnok
