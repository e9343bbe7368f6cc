/*
 * Holds the first row of a select as typed values and writes edits back as single-row updates or
 * inserts that send only changed columns. ZQuery runs statements through ZConnection; open()
 * converts each column's bytes by its kind, keeps the raw bytes, and builds one ZField per column.
 * ZField reads with conversions and writes through store(), which works only after edit() has put
 * the dataset in Edit or Insert. post() guards each update with the key and the bytes as read, and
 * explains a missed update as a deleted row or a WriteConflict. lockRow, mergeConflicts and rebase
 * merge other sessions' changes, and snapshot/restore undo state after a rolled-back transaction.
 */
#include "records/query.h"

#include "common/codepage.h"
#include "common/error.h"
#include "common/formatsettings.h"
#include "common/messages.h"

#include <QRegularExpression>

#include <atomic>
#include <cfenv>
#include <climits>
#include <cmath>

namespace varnok {

namespace {

using Kind = ColumnInfo::Kind;

// A null byte array (SQL NULL) becomes a null QVariant. The numeric kinds use QByteArray's
// conversions, and an unparsable date or date-time becomes null rather than an invalid value.
QVariant fromServer(const QByteArray &bytes, Kind kind) {
    if (bytes.isNull())
        return QVariant();
    switch (kind) {
    case Kind::Integer:
        return QVariant(bytes.toLongLong());
    case Kind::Float:
        return QVariant(bytes.toDouble());
    case Kind::Date: {
        const QDate d = QDate::fromString(QString::fromLatin1(bytes), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Kind::DateTime: {
        // left(19) cuts off any fractional seconds after yyyy-MM-dd HH:mm:ss.
        const QDateTime d = QDateTime::fromString(QString::fromLatin1(bytes.left(19)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Kind::Time:
        return QVariant(
            QTime::fromString(QString::fromLatin1(bytes.left(8)), QStringLiteral("HH:mm:ss")));
    case Kind::Blob:
        return QVariant(bytes);
    case Kind::Text:
        break;
    }
    return QVariant(cp1250::decode(bytes));
}

// Whole number as the legacy conversion reads it: leading blanks, a sign,
// decimal digits, nothing after them.
bool parseInteger(const QString &text, qint64 *value) {
    // Only blanks are skipped, and only in front. A lone sign passes the character loop but fails
    // toLongLong. The result must fit an int even though it is kept as qint64: "  -12" gives -12,
    // while "3000000000" and "12 " fail.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const QString t = text.mid(i);
    if (t.isEmpty())
        return false;
    for (qsizetype k = 0; k < t.size(); ++k) {
        const QChar c = t.at(k);
        if (!(c.isDigit() || (k == 0 && (c == u'+' || c == u'-'))))
            return false;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *value = v;
    return true;
}

FieldError refusedCharacter(QChar c, const QString &field) {
    // The code is four lowercase hex digits; for example, U+2192 gives "2192".
    return FieldError(msg::Id::FieldRefusedCharacter, field,
                      {QString(c), QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))});
}

Error notInteger(const QString &text) {
    return Error(msg::explained(msg::format(msg::Id::NotWholeNumber, {msg::shortened(text)}),
                                msg::format(msg::Id::NotIntegerOriginal, {msg::shortened(text)})));
}

// A value as the window shows it.
QString displayText(const QVariant &v, Kind kind) {
    if (v.isNull())
        return QString();
    switch (kind) {
    case Kind::Integer:
        return QString::number(v.toLongLong());
    case Kind::Float:
        return formatFloat(v.toDouble());
    case Kind::Date:
        return v.toDate().toString(QStringLiteral("d.M.yyyy"));
    case Kind::DateTime:
        return v.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    case Kind::Time:
        return v.toTime().toString(QStringLiteral("H:mm:ss"));
    case Kind::Blob:
        return cp1250::decode(v.toByteArray());
    case Kind::Text:
        break;
    }
    return v.toString();
}

// A value as the server sends it in a result: numbers with a decimal
// point, dates as yyyy-MM-dd; null for NULL.
QByteArray serverText(const QVariant &v, Kind kind) {
    // This is the inverse of fromServer, used by notePosted for a before value when the raw bytes
    // are unknown. Doubles get 17 significant digits so the same double reads back.
    if (v.isNull())
        return QByteArray();
    switch (kind) {
    case Kind::Integer:
        return QByteArray::number(v.toLongLong());
    case Kind::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case Kind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case Kind::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    case Kind::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    case Kind::Blob:
        return v.toByteArray();
    case Kind::Text:
        break;
    }
    QByteArray bytes;
    cp1250::encode(v.toString(), &bytes);
    return bytes;
}

bool isPlainNumber(const QByteArray &raw) {
    // Only an optional sign, digits with at most one point followed by a digit, and an optional
    // exponent match. Such raw text can be spliced unquoted into a condition: "-12.50" and "1e5"
    // match, "" and "12." do not.
    static const QRegularExpression number(
        QStringLiteral("^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$"));
    return number.match(QString::fromLatin1(raw)).hasMatch();
}

// Decimals a number written as text needs: the digits right after the
// decimal separator, less the exponent. A text that is no number at all is
// left to the conversion to report.
int decimalsOf(const QString &text) {
    // For example, "1.25e1" has two significant decimals less an exponent of 1, which gives 1. For
    // "5e3", 0 - 3 is clamped to 0. The digit loop stops at the 'e', and an exponent that does not
    // parse counts as 0.
    const QString t = text.trimmed();
    const qsizetype e = t.indexOf(u'e', 0, Qt::CaseInsensitive);
    const int exponent = e < 0 ? 0 : t.mid(e + 1).toInt();
    qsizetype sep = t.indexOf(decimalSeparator());
    if (sep < 0)
        sep = t.indexOf(u'.');
    // Zeros after the last significant decimal change nothing: "2,50"
    // fits one decimal place.
    qint64 fraction = 0;
    if (sep >= 0)
        for (qsizetype i = sep + 1, n = 0; i < t.size() && t.at(i).isDigit(); ++i) {
            ++n;
            if (t.at(i) != u'0')
                fraction = n;
        }
    return int(qBound(qint64(0), fraction - exponent, qint64(INT_MAX)));
}

Error rowDeleted() {
    return Error(msg::text(msg::Id::RowDeletedMeanwhile));
}

// The counter is atomic and process-wide, so each call returns a larger id. Both open and close
// draw one, so the id changes whenever the fields are replaced.
quint64 nextResultId() {
    static std::atomic<quint64> last{0};
    return ++last;
}

// Backticks inside the name are doubled: a`b becomes `a``b`.
QString quoteIdentifier(const QString &name) {
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

} // namespace

// ---------------------------------------------------------------- ZField

const QVariant &ZField::value() const {
    // This throws when the dataset is closed; at() throws if the index is beyond the row's values.
    m_query->requireActive();
    return m_query->m_values.at(size_t(m_index));
}

bool ZField::typed() const {
    m_query->requireActive();
    return m_query->m_typed.at(size_t(m_index));
}

bool ZField::isNull() const {
    return value().isNull();
}

// Null reads as 0. Float values round half to even, so 2.5 gives 2 and 3.5 gives 4. Other kinds go
// through their display text, so a date shown as d.M.yyyy never parses as a whole number.
int ZField::asInteger() const {
    const QVariant &v = value();
    if (v.isNull())
        return 0;
    switch (m_info.kind) {
    case Kind::Integer: {
        const qint64 n = v.toLongLong();
        if (n < INT_MIN || n > INT_MAX)
            throw FieldError(msg::Id::FieldOutOfIntRange, fieldName(), {});
        return int(n);
    }
    case Kind::Float: {
        // Nearest whole number, halves to the even one (the default
        // rounding mode of the floating-point unit).
        const double r = std::nearbyint(v.toDouble());
        // The negated form also rejects NaN, because every comparison with NaN is false.
        if (!(r >= INT_MIN && r <= INT_MAX))
            throw FieldError(msg::Id::FieldOutOfIntRange, fieldName(), {});
        return int(r);
    }
    default: {
        qint64 n = 0;
        const QString text = asString();
        if (!parseInteger(text, &n))
            throw notInteger(text);
        return int(n);
    }
    }
}

double ZField::asFloat() const {
    const QVariant &v = value();
    if (v.isNull())
        return 0;
    switch (m_info.kind) {
    case Kind::Integer:
        return double(v.toLongLong());
    case Kind::Float:
        return v.toDouble();
    default: {
        double d = 0;
        const QString text = asString();
        if (!parseFloat(text, &d))
            throw Error(msg::format(msg::Id::NotFloat, {msg::shortened(text)}));
        return d;
    }
    }
}

QString ZField::asString() const {
    return displayText(value(), m_info.kind);
}

// A null value gives an invalid QDate, while text that is not d.M.yyyy throws.
QDate ZField::asDate() const {
    const QVariant &v = value();
    if (v.isNull())
        return QDate();
    if (m_info.kind == Kind::Date)
        return v.toDate();
    if (m_info.kind == Kind::DateTime)
        return v.toDateTime().date();
    const QDate d = QDate::fromString(asString(), QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw Error(msg::format(msg::Id::NotDateOfRow, {msg::shortened(asString())}));
    return d;
}

void ZField::setAsInteger(int value) {
    if (m_info.kind == Kind::Text || m_info.kind == Kind::Blob)
        store(QVariant(QString::number(value)));
    else if (m_info.kind == Kind::Float) {
        // This goes through checkPrecision, so an int too wide for the column's digits is refused
        // before it is stored.
        checkPrecision(double(value), QString::number(value));
        store(QVariant(double(value)));
    } else {
        checkRange(value, QString::number(value));
        store(QVariant(qint64(value)));
    }
}

// Only Integer columns are checked. For example, with minimum 0 and maximum 255, a value of 300
// throws with "300", "0" and "255".
void ZField::checkRange(qint64 value, const QString &text) const {
    if (m_info.kind != Kind::Integer || (value >= m_info.minimum && value <= m_info.maximum))
        return;
    throw FieldError(msg::Id::FieldIntegerRange, fieldName(),
                     {msg::shortened(text.trimmed()), QString::number(m_info.minimum),
                      QString::number(m_info.maximum)});
}

void ZField::setAsFloat(double value) {
    switch (m_info.kind) {
    case Kind::Float:
        checkPrecision(value, formatFloat(value));
        store(QVariant(value));
        return;
    case Kind::Integer: {
        // This rounds half to even like asInteger, checks the int range first, and then checks the
        // column's own bounds.
        const double r = std::nearbyint(value);
        if (!(r >= INT_MIN && r <= INT_MAX))
            throw FieldError(msg::Id::FieldOutOfIntRange, fieldName(), {});
        checkRange(qint64(r), formatFloat(value));
        store(QVariant(qint64(r)));
        return;
    }
    default:
        store(QVariant(formatFloat(value)));
    }
}

// A length of zero or less means no length limit. For a Float with scale 2, "1.005" needs three
// decimals and fails, while "1.500" needs one and fits.
bool ZField::holds(const QString &text) const {
    if (isText())
        return m_info.length <= 0 || text.size() <= m_info.length;
    if (m_info.kind == Kind::Float && m_info.scale >= 0)
        return decimalsOf(text) <= m_info.scale;
    return true;
}

// For precision 5 and scale 2, 999.996 scales and rounds to 100000, which is not below 10^5, so it
// throws with 3 whole digits. Infinity and NaN fail isfinite.
void ZField::checkPrecision(double value, const QString &text) const {
    if (m_info.kind != Kind::Float || m_info.precision <= 0 || m_info.scale < 0)
        return;
    const int whole = m_info.precision - m_info.scale;
    // What the server keeps: the value rounded to the column's decimals.
    const long double scaled = std::nearbyint((long double)value * std::pow(10.0L, m_info.scale));
    const long double limit = std::pow(10.0L, m_info.precision);
    if (std::isfinite(value) && std::fabs(scaled) < limit)
        return;
    throw FieldError(msg::Id::FieldDigitsRange, fieldName(),
                     {msg::shortened(text.trimmed()), QString::number(whole)});
}

void ZField::setAsString(const QString &text) {
    // Empty text clears to NULL, except for a NOT NULL text column, which falls through and stores
    // an empty string.
    if (text.isEmpty() && !(isText() && m_info.notNull)) {
        clear();
        return;
    }
    switch (m_info.kind) {
    case Kind::Integer: {
        qint64 n = 0;
        if (!parseInteger(text, &n))
            throw FieldError(
                msg::Id::FieldNotInteger, fieldName(), {msg::shortened(text)},
                msg::format(msg::Id::FieldNotIntegerOriginal, {msg::shortened(text), fieldName()}));
        checkRange(n, text);
        store(QVariant(n));
        return;
    }
    case Kind::Float: {
        double d = 0;
        if (!parseFloat(text, &d))
            throw FieldError(
                msg::Id::FieldNotFloat, fieldName(), {msg::shortened(text)},
                msg::format(msg::Id::FieldNotFloatOriginal, {msg::shortened(text), fieldName()}));
        // Decimals are checked before the total digits, so "1.005" in a scale-2 column is reported
        // as too many decimals, not as out of range.
        if (!holds(text))
            throw FieldError(msg::Id::FieldTooManyDecimals, fieldName(),
                             {msg::shortened(text), QString::number(m_info.scale)});
        checkPrecision(d, text);
        store(QVariant(d));
        return;
    }
    case Kind::Date: {
        // Day-first text is tried first, then the ISO form.
        QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            throw FieldError(msg::Id::FieldNotDate, fieldName(), {msg::shortened(text)});
        store(QVariant(d));
        return;
    }
    case Kind::DateTime: {
        const QDateTime d =
            QDateTime::fromString(text.trimmed(), QStringLiteral("d.M.yyyy H:mm:ss"));
        if (!d.isValid())
            throw FieldError(msg::Id::FieldNotDateTime, fieldName(), {msg::shortened(text)});
        store(QVariant(d));
        return;
    }
    case Kind::Time: {
        const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            throw FieldError(msg::Id::FieldNotTime, fieldName(), {msg::shortened(text)});
        store(QVariant(t));
        return;
    }
    case Kind::Blob:
    case Kind::Text:
        break;
    }
    // The length compared is text.size(), in UTF-16 units.
    if (!holds(text))
        throw FieldError(msg::Id::FieldTextTooLong, fieldName(),
                         {QString::number(text.size()), QString::number(m_info.length)});
    // Refuse what the server's code page cannot hold instead of storing '?'.
    QChar refused;
    // A null output pointer only tests the text; the refused character is reported instead of
    // being stored.
    if (!cp1250::encode(text, nullptr, &refused))
        throw refusedCharacter(refused, fieldName());
    // Blobs keep the encoded bytes, matching the raw bytes fromServer keeps for them.
    if (m_info.kind == Kind::Blob) {
        QByteArray bytes;
        cp1250::encode(text, &bytes);
        store(QVariant(bytes));
    } else {
        store(QVariant(text));
    }
}

void ZField::setAsDate(const QDate &date) {
    if (!date.isValid()) {
        clear();
        return;
    }
    // Date-time columns get midnight. Any other kind gets d.M.yyyy text through setAsString, with
    // that method's checks.
    if (m_info.kind == Kind::Date)
        store(QVariant(date));
    else if (m_info.kind == Kind::DateTime)
        store(QVariant(QDateTime(date, QTime(0, 0))));
    else
        setAsString(date.toString(QStringLiteral("d.M.yyyy")));
}

void ZField::clear() {
    store(QVariant());
}

// Writes are only allowed in Edit or Insert. Inside a Recomputing guard that keeps typed values, a
// field the user typed is left as it is. Only writes made outside recomputation mark a field as
// typed, and markWritten emits fieldChanged.
void ZField::store(QVariant value) {
    m_query->requireActive();
    if (m_query->m_state != DataSetState::Edit && m_query->m_state != DataSetState::Insert)
        throw Error(
            msg::explained(msg::text(msg::Id::NotEditing),
                           msg::format(msg::Id::NotEditingOriginal, {m_query->objectName()})));
    const size_t i = size_t(m_index);
    // Replaying recomputations over a merged row leaves what the user typed.
    if (m_query->m_recomputing && m_query->m_keepTyped && m_query->m_typed[i])
        return;
    m_query->m_values[i] = std::move(value);
    m_query->m_typed[i] = !m_query->m_recomputing;
    m_query->markWritten(m_index);
}

// Carries, for each refused column, the column's name, both values as shown, and the other
// session's raw bytes.
WriteConflict::WriteConflict(std::vector<FieldConflict> fields)
    : Error(msg::text(msg::Id::WriteConflict)), m_fields(std::move(fields)) {}

// ---------------------------------------------------------------- ZQuery

ZQuery::ZQuery(ZConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection) {}

ZQuery::~ZQuery() = default;

void ZQuery::setSqlText(const QString &text) {
    m_sql = text.split(u'\n');
}

void ZQuery::requireActive() const {
    if (m_state == DataSetState::Inactive)
        throw Error(msg::explained(msg::text(msg::Id::ClosedDataset),
                                   msg::format(msg::Id::ClosedDatasetOriginal, {objectName()})));
}

// Every call clears m_modified, even one that keeps the state; the signal is emitted only on a
// real change. restore() sets the flag after calling this for that reason.
void ZQuery::setState(DataSetState state) {
    const bool changed = m_state != state;
    m_state = state;
    m_modified = false;
    if (changed)
        emit stateChanged(state);
}

void ZQuery::markWritten(int index) {
    m_written[size_t(index)] = true;
    m_modified = true;
    emit fieldChanged(index);
}

// If the run throws, close() is never reached and the old values stay. A result without columns (a
// statement that returns no rows at all) is refused. Only the first row becomes values; all rows
// are kept for columnOfAllRows.
void ZQuery::open() {
    // The statement runs before the old result goes, so a failed select
    // leaves the row on screen.
    ResultSet result = m_connection->run(sqlText());
    close();
    if (result.columns.empty())
        throw SqlError(msg::text(msg::Id::NoData));
    const size_t n = result.columns.size();
    m_fields.clear();
    m_byName.clear();
    m_resultId = nextResultId();
    m_fields.reserve(n);
    m_values.assign(n, QVariant());
    for (size_t i = 0; i < n; ++i) {
        // Each column is registered under its name as sent and in lower case, so findField can
        // fall back to lower case.
        m_byName.insert(result.columns[i].name, int(i));
        m_byName.insert(result.columns[i].name.toLower(), int(i));
        m_fields.emplace_back(new ZField(this, int(i), std::move(result.columns[i])));
    }
    m_hasRow = !result.rows.empty();
    if (m_hasRow)
        for (size_t i = 0; i < n; ++i)
            m_values[i] = fromServer(result.rows.front()[i], m_fields[i]->kind());
    m_original = m_values;
    m_written.assign(n, false);
    m_typed.assign(n, false);
    m_fresh.clear();
    if (m_hasRow)
        m_raw = result.rows.front();
    else
        m_raw.assign(n, QByteArray());
    // With no row, every raw value is unknown, so post() adds no read conditions.
    m_rawKnown.assign(n, m_hasRow);
    m_theirs.clear();
    m_changedByOthers.clear();
    m_resultRows = std::move(result.rows);
    m_posted.clear();
    setState(DataSetState::Browse);
    emit dataReset();
}

// Lookup is by lower-case name only. Every kind is decoded as cp1250 text of the bytes as sent, so
// a number stays as, for example, "12.50".
QStringList ZQuery::columnOfAllRows(const QString &name) const {
    const auto it = m_byName.constFind(name.toLower());
    if (it == m_byName.constEnd())
        return {};
    QStringList values;
    for (const std::vector<QByteArray> &row : m_resultRows)
        values << cp1250::decode(row.at(size_t(*it)));
    return values;
}

// The dataset is closed before the statement runs, so it ends Inactive even when the statement
// fails.
void ZQuery::execSQL() {
    close();
    m_connection->run(sqlText());
}

void ZQuery::close() {
    if (m_state == DataSetState::Inactive)
        return;
    m_fields.clear();
    m_byName.clear();
    m_resultId = nextResultId();
    m_values.clear();
    m_original.clear();
    m_written.clear();
    m_typed.clear();
    m_fresh.clear();
    m_raw.clear();
    m_rawKnown.clear();
    m_theirs.clear();
    m_changedByOthers.clear();
    m_resultRows.clear();
    m_posted.clear();
    m_hasRow = false;
    setState(DataSetState::Inactive);
    emit dataReset();
}

// A result without a row turns edit() into an insert, starting from all-null values and no known
// raw bytes.
void ZQuery::edit() {
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (!m_hasRow) {
        // A new row starts empty; its fields are those of the result.
        std::fill(m_values.begin(), m_values.end(), QVariant());
        m_original = m_values;
        std::fill(m_written.begin(), m_written.end(), false);
        std::fill(m_typed.begin(), m_typed.end(), false);
        std::fill(m_rawKnown.begin(), m_rawKnown.end(), false);
        setState(DataSetState::Insert);
        emit dataReset();
        return;
    }
    setState(DataSetState::Edit);
}

// Blob bytes are decoded and escaped as text. A text value with a character outside cp1250 throws
// before any statement is sent.
QString ZQuery::literal(const QVariant &v, const ZField &f) const {
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (f.kind()) {
    case Kind::Integer:
        return QString::number(v.toLongLong());
    case Kind::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case Kind::Date:
        return u'\'' + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    case Kind::DateTime:
        return u'\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
    case Kind::Time:
        return u'\'' + v.toTime().toString(QStringLiteral("HH:mm:ss")) + u'\'';
    case Kind::Blob:
        return u'\'' + m_connection->escape(cp1250::decode(v.toByteArray())) + u'\'';
    case Kind::Text:
        break;
    }
    QChar refused;
    if (!cp1250::encode(v.toString(), nullptr, &refused))
        throw refusedCharacter(refused, f.fieldName());
    return u'\'' + m_connection->escape(v.toString()) + u'\'';
}

void ZQuery::post() {
    requireActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw Error(msg::explained(msg::text(msg::Id::NotEditing),
                                   msg::format(msg::Id::NotEditingOriginal, {objectName()})));

    // Only the columns whose value differs from what was read go back, so
    // a row edited in two places keeps what the other place changed.
    std::vector<int> changed;
    // A field written back to the value it was read with is not sent.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_written[i] && m_values[i] != m_original[i])
            changed.push_back(int(i));

    if (!changed.empty()) {
        const QString table = this->table();
        const std::vector<int> keys = keyColumns();
        QStringList names, values;
        for (int i : changed) {
            names << quoteIdentifier(m_fields[size_t(i)]->fieldName());
            values << literal(m_values[size_t(i)], *m_fields[size_t(i)]);
        }
        if (m_state == DataSetState::Edit) {
            QStringList sets;
            for (qsizetype k = 0; k < names.size(); ++k)
                sets << names[k] + QStringLiteral(" = ") + values[k];
            // A difference that turns out to be none (the other session
            // saved the same value) is taken over and the update repeated.
            for (int attempt = 0;; ++attempt) {
                // The condition is rebuilt on each attempt, because explainMissedUpdate may adopt
                // new raw bytes for columns where both sessions wrote the same value.
                QStringList where{keyCondition()};
                for (int i : changed)
                    if (m_rawKnown[size_t(i)])
                        where << readCondition(i);
                m_connection->run(QStringLiteral("update %1 set %2 where %3")
                                      .arg(quoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                           where.join(QStringLiteral(" and "))));
                // Zero rows means the key or a read condition matched nothing. explainMissedUpdate
                // then throws (row deleted or WriteConflict) or returns after adopting equal
                // values. The third miss (attempt 2) gives up.
                if (m_connection->affectedRows() > 0) {
                    // A non-strict server stores what fits and warns.
                    m_connection->refuseClippedData();
                    break;
                }
                if (attempt == 2)
                    throw Error(msg::text(msg::Id::RowNotFoundAsRead));
                explainMissedUpdate(changed, table);
            }
        } else {
            // An insert sends only the written columns that are no longer null.
            m_connection->run(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                       values.join(QStringLiteral(", "))));
            m_connection->refuseClippedData();
            // An auto-increment key left null takes lastInsertId, so keyCondition can find the new
            // row afterwards.
            for (int key : keys)
                if (m_fields[size_t(key)]->info().autoIncrement && m_values[size_t(key)].isNull())
                    m_values[size_t(key)] = QVariant(qint64(m_connection->lastInsertId()));
        }
        // notePosted must run before the raw flags are reset, because it takes its before value
        // from m_raw while that is still known.
        for (int i : changed)
            notePosted(i);
        // What the server stored as text for a posted column may differ from what was sent, so its
        // bytes are unknown until lockRow reads them again.
        for (int i : changed)
            m_rawKnown[size_t(i)] = false;
    }
    if (m_state == DataSetState::Insert)
        m_hasRow = true;
    m_original = m_values;
    std::fill(m_written.begin(), m_written.end(), false);
    std::fill(m_typed.begin(), m_typed.end(), false);
    setState(DataSetState::Browse);
}

// <=> is null-safe equality, so a column read as NULL matches only NULL.
QString ZQuery::readCondition(int index) const {
    const ZField &f = *m_fields[size_t(index)];
    const QString name = quoteIdentifier(f.fieldName());
    const QByteArray &raw = m_raw[size_t(index)];
    if (raw.isNull())
        return name + QStringLiteral(" <=> NULL");
    switch (f.kind()) {
    case Kind::Integer:
    case Kind::Float:
        // FLOAT and DOUBLE are compared in the text the server sent, which
        // the server produces the same way again; a decimal literal would
        // not equal their binary fraction.
        if (f.info().approximate())
            return QStringLiteral("cast(%1 as char) <=> '%2'")
                .arg(name, m_connection->escape(QString::fromLatin1(raw)));
        // Exact numbers are compared as an unquoted literal only when the raw text is a plain
        // number; other text falls through to the byte comparison.
        if (isPlainNumber(raw))
            return name + QStringLiteral(" <=> ") + QString::fromLatin1(raw);
        break;
    case Kind::Blob:
        return name + QStringLiteral(" <=> x'") + QString::fromLatin1(raw.toHex()) + u'\'';
    default:
        break;
    }
    // Text is compared byte for byte as the server sends it, not by the
    // column's collation, under which "NOVAK" equals "Novák".
    return QStringLiteral("hex(convert(%1 using cp1250)) <=> '%2'")
        .arg(name, QString::fromLatin1(raw.toHex().toUpper()));
}

// Reads the row as it is now. For each changed column with known raw bytes, identical bytes are
// skipped, equal values are adopted, and the rest are recorded in m_theirs and thrown as one
// WriteConflict.
void ZQuery::explainMissedUpdate(const std::vector<int> &changed, const QString &table) {
    // Under READ COMMITTED a plain read sees the committed row; a session
    // that keeps REPEATABLE READ needs a locking read to get past its
    // snapshot.
    const ResultSet now = m_connection->run(QStringLiteral("select * from %1 where %2%3")
                                                .arg(quoteIdentifier(table), keyCondition(),
                                                     m_connection->readsCommitted()
                                                         ? QString()
                                                         : QStringLiteral(" lock in share mode")));
    if (now.rows.empty())
        throw rowDeleted();
    std::vector<FieldConflict> conflicts;
    m_theirs.clear();
    for (int i : changed) {
        if (!m_rawKnown[size_t(i)])
            continue;
        const ZField &f = *m_fields[size_t(i)];
        int column = -1;
        // Names match case-insensitively, and the last matching column wins.
        for (size_t c = 0; c < now.columns.size(); ++c)
            if (now.columns[c].name.compare(f.fieldName(), Qt::CaseInsensitive) == 0)
                column = int(c);
        if (column < 0)
            continue;
        const QByteArray &theirs = now.rows.front()[size_t(column)];
        // QByteArray treats null and empty as equal, so nullness is compared separately.
        if (theirs == m_raw[size_t(i)] && theirs.isNull() == m_raw[size_t(i)].isNull())
            continue;
        const QVariant theirValue = fromServer(theirs, f.kind());
        if (theirValue == m_values[size_t(i)]) {
            m_raw[size_t(i)] = theirs; // both wrote the same: no conflict
            continue;
        }
        m_theirs.emplace_back(i, theirs);
        conflicts.push_back({f.fieldName(), displayText(theirValue, f.kind()),
                             displayText(m_values[size_t(i)], f.kind()), theirs});
    }
    if (!conflicts.empty())
        throw WriteConflict(std::move(conflicts));
}

// Adopts the other session's bytes so the next update's read condition matches. Keeping mine
// leaves the value to be written over theirs; otherwise their value becomes both current and
// original, so the column is no longer sent.
void ZQuery::resolveConflict(bool keepMine) {
    for (const auto &[index, raw] : m_theirs) {
        const size_t i = size_t(index);
        m_raw[i] = raw;
        m_rawKnown[i] = true;
        if (!keepMine) {
            m_values[i] = fromServer(raw, m_fields[i]->kind());
            m_original[i] = m_values[i];
            emit fieldChanged(index);
        }
    }
    m_theirs.clear();
}

// Guards nest: an inner guard keeps typed values if any outer one does, and the destructor
// restores both flags as they were.
ZQuery::Recomputing::Recomputing(ZQuery &q, bool keepTyped)
    : m_q(q), m_wasRecomputing(q.m_recomputing), m_wasKeeping(q.m_keepTyped) {
    q.m_recomputing = true;
    q.m_keepTyped = m_wasKeeping || keepTyped;
}

ZQuery::Recomputing::~Recomputing() {
    m_q.m_recomputing = m_wasRecomputing;
    m_q.m_keepTyped = m_wasKeeping;
}

// Columns without a table, such as computed ones, are ignored; the rest must all name the same
// table.
QString ZQuery::table() const {
    QString table;
    for (const auto &f : m_fields) {
        const QString &t = f->info().table;
        if (t.isEmpty())
            continue;
        if (table.isEmpty())
            table = t;
        else if (table != t)
            throw Error(msg::text(msg::Id::RowFromSeveralTables));
    }
    if (table.isEmpty())
        throw Error(msg::text(msg::Id::RowWithoutTable));
    return table;
}

std::vector<int> ZQuery::keyColumns() const {
    std::vector<int> keys;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->info().primaryKey)
            keys.push_back(int(i));
    return keys;
}

// Uses the key as read (m_original), so a row whose key was edited is still found under its stored
// key.
QString ZQuery::keyCondition() const {
    const std::vector<int> keys = keyColumns();
    if (keys.empty())
        throw Error(msg::format(msg::Id::RowWithoutKey, {table()}));
    QStringList parts;
    for (int k : keys) {
        const ZField &f = *m_fields[size_t(k)];
        parts << quoteIdentifier(f.fieldName()) + QStringLiteral(" = ") +
                     literal(m_original[size_t(k)], f);
    }
    return parts.join(QStringLiteral(" and "));
}

QString ZQuery::lockingSelect(const QString &columns) const {
    return QStringLiteral("select %1 from %2 where %3 for update")
        .arg(columns, quoteIdentifier(table()), keyCondition());
}

bool ZQuery::hasChanges() const {
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_written[i] && m_values[i] != m_original[i])
            return true;
    return false;
}

// With known raw bytes, both bytes and nullness must match; otherwise the converted value is
// compared with m_original.
bool ZQuery::sameAsRead(int index, const QByteArray &now) const {
    const size_t i = size_t(index);
    if (m_rawKnown[i])
        return now.isNull() == m_raw[i].isNull() && now == m_raw[i];
    // Posted (and perhaps committed) since the row was read: the values
    // this dataset wrote are what it last knew of the row.
    return fromServer(now, m_fields[i]->kind()) == m_original[i];
}

bool ZQuery::isInputEdit(int index) const {
    const size_t i = size_t(index);
    return m_typed[i] && m_written[i] && m_values[i] != m_original[i];
}

// Returns true when another session changed any column since it was read, and fills m_fresh for
// mergeConflicts and rebase. Unknown raw bytes are filled in only when nothing changed; otherwise
// rebase takes them over from m_fresh.
bool ZQuery::lockRow() {
    requireActive();
    const ResultSet now = m_connection->run(lockingSelect(QStringLiteral("*")));
    if (now.rows.empty())
        throw rowDeleted();
    // The fresh row by this dataset's columns; a column it does not have
    // stays as read.
    m_fresh.assign(m_fields.size(), QByteArray());
    std::vector<bool> found(m_fields.size(), false);
    for (size_t c = 0; c < now.columns.size(); ++c) {
        const int i = m_byName.value(now.columns[c].name.toLower(), -1);
        if (i >= 0) {
            m_fresh[size_t(i)] = now.rows.front()[c];
            found[size_t(i)] = true;
        }
    }
    bool changed = false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!found[i]) {
            // A column the fresh select lacks counts as unchanged and keeps the bytes as read.
            m_fresh[i] = m_rawKnown[i] ? m_raw[i] : QByteArray();
            continue;
        }
        if (!sameAsRead(int(i), m_fresh[i]))
            changed = true;
    }
    if (!changed)
        // What was posted is now known as the server sends it, so the
        // update checks every column it writes.
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (found[i] && !m_rawKnown[i]) {
                m_raw[i] = m_fresh[i];
                m_rawKnown[i] = true;
            }
    return changed;
}

// This needs lockRow first. It lists only columns the user typed that another session changed to a
// different value.
std::vector<FieldConflict> ZQuery::mergeConflicts() const {
    std::vector<FieldConflict> conflicts;
    for (size_t i = 0; i < m_fresh.size() && i < m_fields.size(); ++i) {
        if (!isInputEdit(int(i)) || sameAsRead(int(i), m_fresh[i]))
            continue;
        const ZField &f = *m_fields[i];
        const QVariant theirs = fromServer(m_fresh[i], f.kind());
        if (theirs == m_values[i])
            continue; // both typed the same
        conflicts.push_back({f.fieldName(), displayText(theirs, f.kind()),
                             displayText(m_values[i], f.kind()), m_fresh[i]});
    }
    return conflicts;
}

// Columns the user did not type take the fresh value. Typed ones keep theirs unless listed in
// takeTheirs and changed by others. The fresh row becomes the original, so the next post sends
// only typed columns. The result holds the written flags from before.
std::vector<bool> ZQuery::rebase(const QStringList &takeTheirs) {
    requireActive();
    if (m_fresh.size() != m_fields.size())
        throw Error(msg::text(msg::Id::RowNotReread));
    const std::vector<bool> written = m_written;
    m_changedByOthers.assign(m_fields.size(), false);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVariant theirs = fromServer(m_fresh[i], m_fields[i]->kind());
        const bool mine = isInputEdit(int(i));
        m_changedByOthers[i] = !sameAsRead(int(i), m_fresh[i]);
        if (!mine ||
            (takeTheirs.contains(m_fields[i]->fieldName()) && !sameAsRead(int(i), m_fresh[i]))) {
            m_values[i] = theirs;
            m_typed[i] = mine;
        }
        m_written[i] = mine;
        m_original[i] = theirs;
        m_raw[i] = m_fresh[i];
        m_rawKnown[i] = true;
    }
    m_fresh.clear();
    m_theirs.clear();
    m_modified = true;
    emit dataReset();
    return written;
}

// An entry for a column already posted only updates its typed flag, so before stays what the
// column held ahead of the first post since takePosted.
void ZQuery::notePosted(int index) {
    const size_t i = size_t(index);
    for (PostedColumn &p : m_posted)
        if (p.index == index) {
            p.typed = m_typed[i];
            return;
        }
    // An insert's columns held nothing before; an edit's held what the
    // update required (the row as read), or what this dataset posted last.
    PostedColumn p;
    p.index = index;
    p.typed = m_typed[i];
    if (m_state == DataSetState::Edit) {
        p.before = m_rawKnown[i] ? m_raw[i] : serverText(m_original[i], m_fields[i]->kind());
        p.beforeValue = m_rawKnown[i] ? fromServer(m_raw[i], m_fields[i]->kind()) : m_original[i];
    }
    m_posted.push_back(std::move(p));
}

// Drops columns that ended where they began; for example, 5 posted as 7 and then as 5 again is not
// returned.
std::vector<ZQuery::PostedColumn> ZQuery::takePosted() {
    std::vector<PostedColumn> posted;
    for (PostedColumn &p : m_posted)
        if (size_t(p.index) < m_values.size() && m_values[size_t(p.index)] != p.beforeValue)
            posted.push_back(std::move(p));
    m_posted.clear();
    return posted;
}

void ZQuery::setTyped(int index, bool typed) {
    requireActive();
    m_typed.at(size_t(index)) = typed;
}

ZQuery::Snapshot ZQuery::snapshot() const {
    return Snapshot{m_state,   m_modified, m_values, m_original,
                    m_written, m_typed,    m_raw,    m_rawKnown};
}

// A snapshot from a result with a different column count is ignored, apart from clearing posts.
// m_modified is set after setState, because setState clears it.
void ZQuery::restore(const Snapshot &s) {
    // The posts since the snapshot were rolled back with their transaction.
    m_posted.clear();
    if (m_state == DataSetState::Inactive || s.values.size() != m_values.size())
        return;
    m_values = s.values;
    m_original = s.original;
    m_written = s.written;
    m_typed = s.typed;
    m_raw = s.raw;
    m_rawKnown = s.rawKnown;
    if (s.state == DataSetState::Edit || s.state == DataSetState::Insert)
        setState(s.state);
    m_modified = s.modified;
    emit dataReset();
}

// Only one row is held, so moving to the first row just posts a pending edit.
void ZQuery::first() {
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

// The exact name is tried first, then lower case, so "ICO" finds a column sent as "Ico" through
// its lower-case entry.
ZField *ZQuery::findField(const QString &name) {
    auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd())
        it = m_byName.constFind(name.toLower());
    return it == m_byName.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

ZField &ZQuery::fieldByName(const QString &name) {
    requireActive();
    if (ZField *f = findField(name))
        return *f;
    throw Error(msg::explained(msg::format(msg::Id::FieldNotFound, {name}),
                               msg::format(msg::Id::FieldNotFoundOriginal, {objectName(), name})));
}

} // namespace varnok
