/*
 * Builds the texts the user sees for failures: Error keeps a UTF-8 copy for what(), FieldError can
 * rebuild its message under another title, and toIntOrThrow throws the catalogue's not-an-integer
 * message.
 */
#include "common/error.h"

#include "common/messages.h"

namespace varnok {

// m_utf8 is built from m_message, which works because m_message is declared first; what() points
// into m_utf8 for the Error's lifetime.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

namespace {

QString fieldMessage(msg::Id lead, const QString &title, const QStringList &values,
                     const QString &original) {
    const QString czech = msg::format(lead, QStringList{title} + values);
    return original.isEmpty() ? czech : msg::explained(czech, original);
}

} // namespace

// The base message uses column before the members move it; the base is initialised first, so
// column is still whole.
FieldError::FieldError(msg::Id lead, QString column, QStringList values, QString original)
    : Error(fieldMessage(lead, column, values, original)), m_lead(lead),
      m_column(std::move(column)), m_values(std::move(values)), m_original(std::move(original)) {}

QString FieldError::messageFor(const QString &title) const {
    return fieldMessage(m_lead, title, m_values, m_original);
}

int toIntOrThrow(const QString &text) {
    // The legacy conversion accepts surrounding blanks only at the start and
    // a leading sign; anything else is not a whole number.
    QString t = text;
    while (!t.isEmpty() && t.front() == u' ')
        t.remove(0, 1);
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    // Overflow also fails; the message quotes the shortened original text, leading spaces
    // included.
    if (!ok || t.isEmpty())
        throw Error(
            msg::explained(msg::format(msg::Id::NotInteger, {msg::shortened(text)}),
                           msg::format(msg::Id::NotIntegerOriginal, {msg::shortened(text)})));
    return value;
}

} // namespace varnok
