#pragma once

#include "common/error.h"
#include "records/connection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace varnok {

class ZQuery;

// A field that another session changed and saved since this dataset read
// the row, while this dataset changed it too: both values as text.
struct FieldConflict {
    QString field;
    QString theirs;       // what the server holds now
    QString ours;         // what this dataset is about to write
    QByteArray theirsRaw; // the server's value as sent, to recognise it again
};

// A post found the row changed by someone else in fields it writes.
// Nothing was written; ZQuery::resolveConflict decides and a new post
// goes on.
class WriteConflict : public Error {
public:
    explicit WriteConflict(std::vector<FieldConflict> fields);
    const std::vector<FieldConflict> &fields() const { return m_fields; }

private:
    std::vector<FieldConflict> m_fields;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// One column of the current row. Fields live as long as the result they
// belong to: a close or reopen replaces them.
class ZField {
public:
    using Kind = ColumnInfo::Kind;

    const QString &fieldName() const { return m_info.name; }
    Kind kind() const { return m_info.kind; }
    const ColumnInfo &info() const { return m_info; }
    int index() const { return m_index; }
    // Written since the row was read, last by the user rather than by a
    // recomputation (ZQuery::Recomputing).
    bool typed() const;
    bool isNumeric() const { return m_info.kind == Kind::Integer || m_info.kind == Kind::Float; }
    bool isText() const { return m_info.kind == Kind::Text || m_info.kind == Kind::Blob; }

    // Whether the column holds the text without cutting it: a text column
    // its length in characters, a DECIMAL column its scale (zeros after
    // the last significant decimal do not count). The server's definition
    // counts, whatever the program's own schema says.
    bool holds(const QString &text) const;

    bool isNull() const;
    // NULL gives 0; a fraction is rounded to the nearest whole number,
    // halves to the even one.
    int asInteger() const;
    // NULL gives 0.
    double asFloat() const;
    // Numbers with the decimal separator in force; NULL gives "".
    QString asString() const;
    QDate asDate() const;
    const QVariant &value() const;

    // Each setter stores the value and marks the row modified, also when
    // the value does not change. The dataset must be in edit or insert
    // state. setAsString converts the text to the column's type and throws
    // the field's conversion message when it cannot, or a message when the
    // column cannot hold it whole (holds()); "" stores NULL (the empty
    // text in a text column that does not take NULL).
    void setAsInteger(int value);
    void setAsFloat(double value);
    void setAsString(const QString &text);
    void setAsDate(const QDate &date);
    void clear(); // stores NULL

private:
    friend class ZQuery;
    // A number a DECIMAL column cannot hold (more whole digits than its
    // precision leaves) is refused: a non-strict server would clip it.
    void checkPrecision(double value, const QString &text) const;
    // A whole number outside the integer column's range is refused: a
    // non-strict server would clip it to the nearest end.
    void checkRange(qint64 value, const QString &text) const;
    ZField(ZQuery *query, int index, ColumnInfo info)
        : m_query(query), m_index(index), m_info(std::move(info)) {}
    void store(QVariant value);

    ZQuery *m_query;
    int m_index;
    ColumnInfo m_info;
};

// The dataset (ZQuery1): a statement text, and after open the first row
// of its result, which can be edited and posted back to its table.
class ZQuery : public QObject {
    Q_OBJECT
public:
    explicit ZQuery(ZConnection *connection, QObject *parent = nullptr);
    ~ZQuery() override;

    ZConnection *connection() const { return m_connection; }

    // Statement text: a list of lines sent as one statement, joined by
    // line breaks.
    QStringList &sql() { return m_sql; }
    const QStringList &sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(u'\n'); }
    void setSqlText(const QString &text);

    void open();    // runs the text as a select; current row: the first
    void execSQL(); // runs the text without a result; closes first
    void close();   // drops edits that were not posted

    bool active() const { return m_state != DataSetState::Inactive; }
    bool isEmpty() const { return !m_hasRow; }
    DataSetState state() const { return m_state; }
    bool modified() const { return m_modified; }

    // Edit or insert state: nothing happens. An open result without a row
    // starts inserting one.
    void edit();
    // Only in edit or insert state: writes the changed columns back to the
    // row's table (by its primary key) within the current transaction. The
    // update also requires the values it read for the columns it writes,
    // so a value another session saved meanwhile is never overwritten
    // unasked: it throws WriteConflict. A row deleted meanwhile throws
    // Error. Either way nothing is written and the edits stay.
    void post();
    // After a WriteConflict: keepMine writes this dataset's values over the
    // other session's at the next post; otherwise the other session's
    // values are taken into those fields and the other edits stay.
    void resolveConflict(bool keepMine);
    // Moving to the first row posts pending edits first.
    void first();

    // Writes made while one of these lives are recomputations, not the
    // user's input. With keepTyped a recomputation leaves alone a field the
    // user typed since the row was read: replayed over a merged row, a
    // derived figure typed by hand stays an input.
    class Recomputing {
    public:
        explicit Recomputing(ZQuery &q, bool keepTyped = false);
        ~Recomputing();
        Recomputing(const Recomputing &) = delete;
        Recomputing &operator=(const Recomputing &) = delete;

    private:
        ZQuery &m_q;
        bool m_wasRecomputing, m_wasKeeping;
    };

    // Saving beside other sessions (records/saving.h puts these together).
    //
    // The row's table and its primary key as a condition on the values
    // read ("`id` = 5", every key column of a composite key).
    QString table() const;
    QString keyCondition() const;
    // "select <columns> from <table> where <key> for update".
    QString lockingSelect(const QString &columns) const;
    // Something to write: a field whose value differs from the row read.
    bool hasChanges() const;
    // Reads the row again under a row lock (lockingSelect("*"); the lock
    // lasts until the transaction ends) and compares it byte for byte with
    // the row as read, or with what this dataset last posted. Returns true
    // when another session changed it; the fresh row is then kept for
    // mergeConflicts() and rebase(). Throws Error for a deleted row.
    bool lockRow();
    // This dataset's input edits (typed, not recomputed) whose column the
    // other session changed to another value.
    std::vector<FieldConflict> mergeConflicts() const;
    // Makes the fresh row the row as read and lays this dataset's input
    // edits over it; a conflicting edit whose field is in takeTheirs takes
    // the other session's value instead (and still counts as typed).
    // Returns which fields this dataset had written before, so that the
    // recomputations that wrote them can be replayed on the merged row.
    std::vector<bool> rebase(const QStringList &takeTheirs);
    // Which columns the last rebase found changed by another session (by
    // field index; empty before any rebase of this result).
    const std::vector<bool> &changedByOthers() const { return m_changedByOthers; }
    // Marks a field's value as the user's input (typed) or as computed,
    // for a value taken over from another session with that session's
    // kind.
    void setTyped(int index, bool typed);

    // A column a post wrote since the result was opened: its value before
    // the first such post, as the server held it (the update required that
    // value), and whether the user typed the last value written.
    struct PostedColumn {
        int index = -1;
        QByteArray before; // the server's text; null for NULL
        QVariant beforeValue;
        bool typed = false;
    };
    // The columns posted and not yet taken, one per column, in the order
    // they were first posted; a column posted back to its earlier value is
    // left out. Taking them empties the list (the change history records
    // them once, before the commit).
    std::vector<PostedColumn> takePosted();

    // The row's values and edit state, to put an edit back after a save
    // whose commit failed.
    struct Snapshot {
        DataSetState state = DataSetState::Inactive;
        bool modified = false;
        std::vector<QVariant> values, original;
        std::vector<bool> written, typed;
        std::vector<QByteArray> raw;
        std::vector<bool> rawKnown;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot &snapshot);

    // The named column of every row the last select returned, in the
    // server's order (the current row is the first); empty for an unknown
    // column or no row.
    QStringList columnOfAllRows(const QString &name) const;

    int fieldCount() const { return int(m_fields.size()); }
    ZField &field(int index) { return *m_fields.at(size_t(index)); }
    ZField *findField(const QString &name);
    ZField &fieldByName(const QString &name); // throws for an unknown name
    // Identifies the current set of fields: it changes whenever they are
    // replaced (open, close) and is never reused in the process, so field
    // pointers kept with it stay valid while it is unchanged.
    quint64 resultId() const { return m_resultId; }

signals:
    // The dataset was opened, closed or reloaded: every bound control
    // shows its column afresh.
    void dataReset();
    void stateChanged(varnok::DataSetState state);
    // One field received a value.
    void fieldChanged(int index);

private:
    friend class ZField;
    void requireActive() const;
    void setState(DataSetState state);
    void markWritten(int index);
    QString literal(const QVariant &value, const ZField &field) const;
    QString readCondition(int index) const;
    // Why an update matched no row: throws for a deleted row or real
    // conflicts; returns when the differences were no conflict at all.
    void explainMissedUpdate(const std::vector<int> &changed, const QString &table);
    std::vector<int> keyColumns() const;
    // Whether the column still holds what this dataset read (or posted).
    bool sameAsRead(int index, const QByteArray &now) const;
    bool isInputEdit(int index) const;
    void notePosted(int index);

    ZConnection *m_connection;
    QStringList m_sql;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    bool m_hasRow = false;
    std::vector<std::unique_ptr<ZField>> m_fields;
    QHash<QString, int> m_byName; // lower-case names
    std::vector<QVariant> m_values;
    std::vector<QVariant> m_original;
    std::vector<bool> m_written;
    std::vector<bool> m_typed;
    bool m_recomputing = false;
    bool m_keepTyped = false;
    // The row as the server sent it, per column, for the post's check of
    // what was read. A column this dataset has written since is unknown:
    // the transaction holds that row's lock until it ends.
    std::vector<QByteArray> m_raw;
    std::vector<bool> m_rawKnown;
    std::vector<std::pair<int, QByteArray>> m_theirs;  // of the last conflict
    std::vector<QByteArray> m_fresh;                   // read by lockRow()
    std::vector<bool> m_changedByOthers;               // found by rebase()
    std::vector<std::vector<QByteArray>> m_resultRows; // every row of the select
    std::vector<PostedColumn> m_posted;                // see takePosted()
    quint64 m_resultId = 0;
};

} // namespace varnok
