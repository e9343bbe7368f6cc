#include "app/inifile.h"

#include "common/codepage.h"
#include "common/error.h"
#include "common/messages.h"
#include "common/sharedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnok {

namespace {

constexpr int kMaxValue = 2047;

bool isSection(const QString &line, QString *name) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.contains(u']'))
        return false;
    *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

bool isKey(const QString &line, const QString &key, QString *value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Why a file could not be written, in words for the user.
QString writeFailure(const QString &path, const QString &systemReason) {
    const QFileInfo info(path);
    const QFileInfo dir(info.absolutePath());
    if (info.isDir())
        return QStringLiteral("na jeho místě je adresář");
    if (!dir.isDir())
        return QStringLiteral("adresář %1 neexistuje")
            .arg(QDir::toNativeSeparators(dir.filePath()));
    // An existing file may be rewritten in place even where the directory
    // takes no new file (the installed program directory).
    if (info.exists() && !info.isWritable())
        return QStringLiteral("soubor je jen pro čtení");
    if (!info.exists() && !dir.isWritable())
        return QStringLiteral("do adresáře %1 nelze zapisovat")
            .arg(QDir::toNativeSeparators(dir.filePath()));
    return QStringLiteral("chyba systému (%1)").arg(systemReason);
}

// Why an existing file could not be read, in words for the user.
QString readFailure(const QFileInfo &info, const QFile &file) {
    if (info.isDir())
        return QStringLiteral("na jeho místě je adresář");
    if (file.error() == QFileDevice::PermissionsError || !info.isReadable())
        return QStringLiteral("chybí právo ke čtení");
    return QStringLiteral("chyba systému (%1)").arg(file.errorString());
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QStringList IniFile::readLines() const {
    QFile f(m_path);
    // Only a file that is not there stands for empty: one that is there
    // but cannot be read would otherwise pass for missing settings.
    const QFileInfo info(m_path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        if (!info.exists())
            return {};
        throw Error(
            msg::format(msg::Id::FileUnreadable,
                        {QDir::toNativeSeparators(QDir::cleanPath(m_path)), readFailure(info, f)}));
    }
    QString text = cp1250::decode(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
    QString current;
    bool inSection = false;
    for (const QString &line : readLines()) {
        if (isSection(line, &current)) {
            inSection = current.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && isKey(line, key, &value))
            return value.left(kMaxValue);
    }
    return defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    // The legacy reader converts like the port conversion, with a default
    // instead of the error.
    const QString text = readString(section, key, QString());
    try {
        return text.isEmpty() ? defaultValue : toIntOrThrow(text);
    } catch (const Error &) {
        return defaultValue;
    }
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    // A directory in the file's place is a write failure, reported below.
    QStringList lines = QFileInfo(m_path).isDir() ? QStringList() : readLines();
    const QString entry = key + u'=' + value;
    qsizetype sectionStart = -1, insertAt = -1;
    bool written = false;
    QString current;
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        if (isSection(lines[i], &current)) {
            if (sectionStart >= 0)
                break; // the section ended without the key
            if (current.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = insertAt = i + 1;
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (isKey(lines[i], key, nullptr)) {
            // The value is there already: the file stays as it is, and no
            // replacement is written (and synced) for nothing.
            if (lines[i] == entry)
                return;
            lines[i] = entry;
            written = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (sectionStart >= 0) {
            lines.insert(insertAt, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << u'[' + section + u']' << entry;
        }
    }
    // Every byte of the code page decodes and encodes back unchanged, so the
    // other lines keep their bytes; only a new value with characters outside
    // Windows-1250 loses them, as the legacy 8-bit program could not hold them.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    if (!cp1250::encode(text, &bytes))
        bytes = cp1250::encodeLossy(text);
    const QString reason = writeSharedFile(m_path, bytes);
    if (!reason.isEmpty())
        throw Error(msg::format(msg::Id::FileUnwritable,
                                {QDir::toNativeSeparators(m_path), writeFailure(m_path, reason)}));
}

} // namespace varnok
