/*
 * Tests two layers: the raw settings file reader and writer, and the connection settings built on
 * top of it. IniFile reads values as written, matches sections and keys without regard to case,
 * and rewrites only the key it changes, in the Windows code page with CR LF line ends.
 * readConnectionSettings fills a ZConnection from the LogOn section and falls back on the
 * connection's built-in values. When it fails, it keeps the error in SettingsError, and connect()
 * then throws the same text instead of reaching any server. writeSharedFile sets the mode of a
 * file according to the directory it is written into. Most tests write test.ini and rename it when
 * the configuration's own file name is needed.
 */
#include "app/configuration.h"
#include "app/inifile.h"
#include "common/error.h"
#include "common/sharedfile.h"
#include "records/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnok;

namespace {

// Always writes the same test.ini and truncates it, so each call replaces what an earlier call
// wrote; callers that need varnok05.ini rename the result. The result of open is not checked.
QString write(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// The connection settings from a file; the error's text, or "".
QString readSettings(const QString &path, ZConnection &conn) {
    try {
        readConnectionSettings(path, conn);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// An unreadable or missing file gives an empty array, which no expected content here equals.
QByteArray contents(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(IniFile, ReadsRawValues) {
    QTemporaryDir dir;
    // Mixes CR LF and LF-only lines, a comment line, a value holding '=' and ';', and a
    // 3000-character value, all in one file.
    const QString path = write(
        dir, QByteArray("; comment\r\n[LogOn]\r\nIP=\r\nUser = \"quoted\" \r\n"
                        "Password=a=b;c\\n\r\n  Database\t = "
                        "\tvarnok_test\r\n[Other]\r\nIP=other\r\n[posledni]\nICO=\x8eluta\n") +
                 "Long=" + QByteArray(3000, 'x') + "\n");
    const IniFile ini(path);
    struct Case {
        const char *section, *key, *expected;
    };
    const Case cases[] = {
        {"LogOn", "IP", ""},                  // present but empty
        {"LogOn", "User", "\"quoted\""},      // quotes stay
        {"logon", "PASSWORD", "a=b;c\\n"},    // case-insensitive, raw
        {"LogOn", "Database", "varnok_test"}, // blanks around key and value
        {"LogOn", "SQLport", "DEFAULT"},      // missing key
        {"Nothing", "IP", "DEFAULT"},         // missing section
        {"Other", "IP", "other"},
        {"Posledni", "ICO", "Žluta"}, // Windows-1250
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                 QStringLiteral("DEFAULT")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    // A value longer than the limit comes back cut to 2047 characters, not refused.
    EXPECT_EQ(ini.readString(QStringLiteral("Posledni"), QStringLiteral("Long"), QString()),
              QString(2047, u'x'));
    // A file that does not exist is not an error: the default comes back. Compare the directory
    // case further down, which throws.
    EXPECT_EQ(IniFile(dir.filePath(QStringLiteral("none.ini")))
                  .readString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(IniFile, WritingAKeyKeepsEverythingElse) {
    QTemporaryDir dir;
    const QString path = write(dir, "; keep "
                                    "me\r\n[TForm1]\r\nFormVersion=0\r\nroky_TabIndex=1\r\nOther="
                                    "x\r\n\r\n[Posledni]\r\nICO=123\r\n");
    IniFile ini(path);
    ini.writeString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("Posledni"), QStringLiteral("Nove"), QStringLiteral("Čeština"));
    ini.writeString(QStringLiteral("Novy"), QStringLiteral("A"), QStringLiteral("1"));
    // The changed key is replaced in place. The new key goes at the end of its section, after ICO,
    // and before that section's trailing blank line if there is one. The new section is appended
    // after a blank line. The comment and the other keys keep their bytes.
    EXPECT_EQ(
        contents(path),
        QByteArray("; keep me\r\n[TForm1]\r\nFormVersion=0\r\nroky_TabIndex=2\r\nOther=x\r\n\r\n"
                   "[Posledni]\r\nICO=123\r\nNove=\xc8"
                   "e\x9atina\r\n\r\n[Novy]\r\nA=1\r\n"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.INI"));
    IniFile(fresh).writeString(QStringLiteral("TForm1"), QStringLiteral("FormVersion"),
                               QStringLiteral("0"));
    // A new file starts directly with its section, with no leading blank line.
    EXPECT_EQ(contents(fresh), QByteArray("[TForm1]\r\nFormVersion=0\r\n"));
}

TEST(Configuration, KeysFallBackOnTheConnectionsValues) {
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QByteArray file;
        const char *host, *user, *database, *error;
        int port;
    };
    // No file and port 0 both leave port 0 and the built-in host. An empty IP is taken as empty,
    // not as missing. A server list is stored as written, for the chooser to split later. In the
    // last case User is already read when the bad port stops the reading, so Database keeps its
    // built-in value.
    const Case cases[] = {
        {"no file", QByteArray(), "sql.varnok.cz", "varnok", "varnok_ram", "", 0},
        {"empty IP", "[LogOn]\r\nIP=\r\n", "", "varnok", "varnok_ram", "", 0},
        {"all keys", "[LogOn]\r\nIP=10.0.0.5\r\nUser=ucetni\r\nSQLport=3307\r\nDatabase=jina\r\n",
         "10.0.0.5", "ucetni", "jina", "", 3307},
        {"port 0", "[LogOn]\r\nSQLport=0\r\n", "sql.varnok.cz", "varnok", "varnok_ram", "", 0},
        {"several servers", "[LogOn]\r\nIP=db1:3307, db2\r\nSQLport=3308\r\n", "db1:3307, db2",
         "varnok", "varnok_ram", "", 3308},
        {"port abc stops before Database", "[LogOn]\r\nUser=u\r\nSQLport=abc\r\nDatabase=jina\r\n",
         "sql.varnok.cz", "u", "varnok_ram", "'abc' is not a valid integer value", 0},
    };
    for (const Case &c : cases) {
        // All cases share one path, so it is removed first; otherwise the "no file" case would
        // read the previous case's file.
        const QString path = dir.filePath(QStringLiteral("varnok05.ini"));
        QFile::remove(path);
        if (!c.file.isNull())
            write(dir, c.file), QFile::rename(dir.filePath(QStringLiteral("test.ini")), path);
        ZConnection conn;
        const QString error = readSettings(path, conn);
        // The conversion's text on the last line, after the Czech sentence.
        EXPECT_EQ(error.section(u'\n', -1), QString::fromLatin1(c.error)) << c.what;
        EXPECT_EQ(error.isEmpty(), !*c.error) << c.what;
        EXPECT_EQ(conn.HostName, QString::fromLatin1(c.host)) << c.what;
        EXPECT_EQ(conn.User, QString::fromLatin1(c.user)) << c.what;
        EXPECT_EQ(conn.Database, QString::fromLatin1(c.database)) << c.what;
        EXPECT_EQ(conn.Port, c.port) << c.what;
    }
}

TEST(IniFile, ReadsIntegersWithTheirDefault) {
    QTemporaryDir dir;
    const IniFile ini(write(dir, "[TForm1]\r\nA=2\r\nB= -7 \r\nC=abc\r\nD=\r\nE=1.5\r\nF=+3\r\n"));
    struct Case {
        const char *key;
        int expected;
    };
    // Non-numbers, an empty value, a decimal value and a missing key all give the default 42.
    // Blanks around the number and a leading '+' are accepted, as B and F show.
    const Case cases[] = {{"A", 2},  {"B", -7}, {"C", 42}, {"D", 42},
                          {"E", 42}, {"F", 3},  {"G", 42}};
    for (const Case &c : cases)
        EXPECT_EQ(ini.readInteger(QStringLiteral("tform1"), QString::fromLatin1(c.key), 42),
                  c.expected)
            << c.key;
}

TEST(IniFile, WindowsCodePageRoundTrip) {
    QTemporaryDir dir;
    // LF-only lines come back with CR LF; the untouched lines keep their bytes.
    const QString path = write(dir, "[Posledni]\nICO=1\n[Jine]\nX=\x8a\x81\x98\n");
    IniFile ini(path);
    // The whole line is rewritten in the code page, while the untouched [Jine] line keeps its
    // original bytes and only gains CR LF.
    ini.writeString(QStringLiteral("Posledni"), QStringLiteral("ICO"), QStringLiteral("Žluťoučký"));
    EXPECT_EQ(
        contents(path),
        QByteArray("[Posledni]\r\nICO=\x8elu\x9do\x75\xe8k\xfd\r\n[Jine]\r\nX=\x8a\x81\x98\r\n"));
    // The same IniFile object reads its own write back, with section and key in different case
    // from how they were written.
    EXPECT_EQ(ini.readString(QStringLiteral("POSLEDNI"), QStringLiteral("ico"), QString()),
              QStringLiteral("Žluťoučký"));
}

// A port that is no number stops the reading before the database key: the
// built-in port and database would lead elsewhere, so nothing connects.
TEST(Configuration, APortThatIsNoNumberConnectsNowhere) {
    QTemporaryDir dir;
    // An empty port is refused in the same way as "abc"; it is not taken as the default port.
    for (const char *value : {"abc", ""}) {
        const QString path = dir.filePath(QStringLiteral("varnok05.ini"));
        QFile::remove(path);
        write(dir,
              QByteArray("[LogOn]\r\nIP=127.0.0.1\r\nSQLport=") + value + "\r\nDatabase=jina\r\n");
        QFile::rename(dir.filePath(QStringLiteral("test.ini")), path);
        ZConnection conn;
        const QString expected =
            QStringLiteral("Nastavení připojení k databázi v souboru „%1“ je chybné: SQLport=%2 "
                           "není číslo portu.\nProgram se k databázi nepřipojí, dokud správce "
                           "soubor neopraví.\n'%2' is not a valid integer value")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(path)), QLatin1String(value));
        // The message names the path cleaned and in native separators, then the conversion's own
        // text on its last line.
        EXPECT_EQ(readSettings(path, conn), expected);
        QString connectError;
        try {
            conn.connect();
        } catch (const Error &e) {
            connectError = e.message();
        }
        // connect() repeats the stored message rather than trying the built-in port and database.
        EXPECT_EQ(connectError, expected) << value;
        EXPECT_FALSE(conn.connected()) << value;
        // A corrected file connects again.
        write(dir, "[LogOn]\r\nSQLport=3306\r\n");
        QFile::remove(path);
        QFile::rename(dir.filePath(QStringLiteral("test.ini")), path);
        EXPECT_EQ(readSettings(path, conn), QString());
        EXPECT_EQ(conn.SettingsError, QString()) << value;
    }
}

// A list of servers with an entry that is no server connects nowhere, and
// says which entry is wrong; the chooser and the check read the same.
TEST(Configuration, AWrongServerListConnectsNowhere) {
    QTemporaryDir dir;
    // The second entry's port is no number. Unlike the bad SQLport case, reading goes on to
    // Database, as the expectation on conn.Database shows.
    write(dir, "[LogOn]\r\nIP=db1,db2:x\r\nDatabase=jina\r\n");
    const QString path = dir.filePath(QStringLiteral("varnok05.ini"));
    QFile::rename(dir.filePath(QStringLiteral("test.ini")), path);
    ZConnection conn;
    const QString error = readSettings(path, conn);
    EXPECT_TRUE(error.contains(QStringLiteral("IP=db1,db2:x"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("port „x“"))) << error.toStdString();
    EXPECT_EQ(conn.Database, QStringLiteral("jina"));
    // SettingsError holds the very text that readSettings returned, and connect() throws that same
    // text.
    EXPECT_EQ(conn.SettingsError, error);
    try {
        conn.connect();
        ADD_FAILURE() << "connected";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), error);
    }
}

// A configuration file that is there but cannot be read is reported by
// name and reason; it never passes for a missing one, whose built-in
// values would send the clerk to a server of no office.
TEST(Configuration, AnUnreadableFileIsReportedNotTakenForMissing) {
    QTemporaryDir dir;
    struct Case {
        const char *what;
        std::function<QString()> make; // returns the path
        const char *reason;            // empty: the built-in values, no error
    };
    std::vector<Case> cases = {
        {"missing", [&] { return dir.filePath(QStringLiteral("none.ini")); }, ""},
        {"directory",
         [&] {
             const QString path = dir.filePath(QStringLiteral("dir.ini"));
             QDir().mkpath(path);
             return path;
         },
         "na jeho místě je adresář"},
    };
    // root reads any file whatever its mode: only another user sees the
    // permission (the package test covers that with a real clerk account).
    if (::geteuid() != 0)
        cases.push_back({"no read permission",
                         [&] {
                             const QString path = write(dir, "[LogOn]\r\nIP=office\r\n");
                             // With only the owner's write bit set, the file exists but cannot be
                             // read.
                             QFile::setPermissions(path, QFileDevice::WriteOwner);
                             return path;
                         },
                         "chybí právo ke čtení"});
    for (const Case &c : cases) {
        const QString path = c.make();
        ZConnection conn;
        const QString error = readSettings(path, conn);
        // In every case, error or not, the host stays at the built-in default; only the error
        // keeps it from being used.
        EXPECT_EQ(conn.HostName, QString::fromLatin1(ZConnection::kDefaultHost)) << c.what;
        if (*c.reason == '\0') {
            EXPECT_EQ(error, QString()) << c.what;
            EXPECT_EQ(conn.SettingsError, QString()) << c.what;
            continue;
        }
        const QString expected =
            QStringLiteral("Soubor „%1“ nelze přečíst: %2.")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(c.reason));
        // A prefix check, since more text may follow the reason.
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("Nastavení připojení k databázi nelze načíst. ") + expected))
            << c.what << ": " << error.toStdString();
        // Nothing connects to the built-in server: the same message again.
        QString connectError;
        try {
            conn.connect();
        } catch (const Error &e) {
            connectError = e.message();
        }
        EXPECT_EQ(connectError, error) << c.what;
        EXPECT_FALSE(conn.connected()) << c.what;
    }
}

// The window state is never rewritten from a file that could not be read:
// its other keys would be lost.
TEST(IniFile, AnUnreadableFileIsNeitherReadNorRewritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.INI"));
    // A directory at the file's path makes the file present but unreadable.
    QDir().mkpath(path);
    IniFile ini(path);
    EXPECT_THROW(
        ini.readString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"), QString()),
        Error);
    EXPECT_THROW(ini.writeString(QStringLiteral("TForm1"), QStringLiteral("FormVersion"),
                                 QStringLiteral("0")),
                 Error);
    // The failed write did not replace the directory with a file.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A file written into a directory the group may write into is the group's
// to replace too, whatever the writer's umask; elsewhere it keeps the
// umask's permissions. A replaced file keeps its own.
TEST(SharedFile, NewFilesInAGroupDirectoryAreGroupWritable) {
    QTemporaryDir dir;
    // A umask of 022 would strip the group write bit, so the shared directory case shows that
    // writeSharedFile overrides the umask. The old mask is restored at the end; failed EXPECT
    // checks do not stop the loop.
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char *what;
        QFileDevice::Permissions dirPermissions;
        bool groupWritable;
    };
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions group =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    const Case cases[] = {
        {"shared directory", owner | group, true},
        {"private directory", owner, false},
    };
    for (const Case &c : cases) {
        const QString sub = dir.filePath(QString::fromLatin1(c.what));
        QDir().mkpath(sub);
        QFile::setPermissions(sub, c.dirPermissions);
        const QString path = sub + QStringLiteral("/varnok05.INI");
        // An empty string means the write succeeded; otherwise it holds the error.
        EXPECT_EQ(writeSharedFile(path, "[TForm1]\r\n"), QString()) << c.what;
        EXPECT_EQ(bool(QFile::permissions(path) & QFileDevice::WriteGroup), c.groupWritable)
            << c.what;
        EXPECT_EQ(contents(path), QByteArray("[TForm1]\r\n")) << c.what;
        // Replaced: the permissions stay what they are.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup);
        EXPECT_EQ(writeSharedFile(path, "x"), QString()) << c.what;
        EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteGroup) << c.what;
        EXPECT_EQ(contents(path), QByteArray("x")) << c.what;
    }
    ::umask(oldMask);
}
