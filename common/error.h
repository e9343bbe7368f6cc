#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace varnok {

namespace msg {
// A message of the catalogue (common/messages.h); declared here alone, so
// that a new message rebuilds only the code that shows it.
enum class Id : int;
} // namespace msg

// Every failure the user may see travels as an Error carrying the exact
// message text; one place in the application shows it in the error box.
class Error : public std::exception {
public:
    explicit Error(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A database error ("SQL chyba: %s" and the connection failures). The
// code is the server's or the client library's error number (0: none).
class SqlError : public Error {
public:
    explicit SqlError(QString message, int code = 0) : Error(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code = 0;
};

// An error about one field of the open row. The message names the field
// by its column; the window names it as the clerk sees it (messageFor).
// The lead's %1 is the field, %2, … the values; the original text, if
// any, follows on a line of its own.
class FieldError : public Error {
public:
    FieldError(msg::Id lead, QString column, QStringList values, QString original = QString());
    const QString &column() const noexcept { return m_column; }
    QString messageFor(const QString &title) const;

private:
    msg::Id m_lead;
    QString m_column;
    QStringList m_values;
    QString m_original;
};

// Thrown by a dialog's "zpět" path: ends a command silently.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "abort"; }
};

// "'%s' is not a valid integer value" as the conversion of a text to a
// whole number reports it; used for the port and for years.
int toIntOrThrow(const QString &text);

} // namespace varnok
