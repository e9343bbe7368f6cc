#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <tuple>
#include <vector>

namespace varnok {
class ZConnection;
}

namespace varnok::test {

// What the clerks were told was saved, to hold the stored rows against:
// per application and input field the value of the last acknowledged save
// that wrote it (a "převzít" does not write the field), and per company
// the amount its last acknowledged order-data write took from the saved
// row. A save whose "commit" was sent but never answered (its connection
// was killed) may or may not have happened: its values join the
// acknowledged one as possible, until the next acknowledged write.
class Ledger {
public:
    struct Row {
        QString ico, year;
        bool operator<(const Row &o) const { return std::tie(ico, year) < std::tie(o.ico, o.year); }
        bool operator==(const Row &o) const { return ico == o.ico && year == o.year; }
        QString text() const { return ico + u'/' + year; }
    };

    // The row came into being with these stored inputs.
    bool knows(const Row &row) const { return m_rows.count(row) > 0; }
    void start(const Row &row, const std::map<QString, QVariant> &inputs, const QString &event);

    void wrote(const Row &row, const QString &field, const QVariant &value, bool certain,
               const QString &event);
    void ordered(const QString &ico, const std::vector<QVariant> &amounts, bool certain,
                 const QString &event);
    // What the field may hold now.
    std::vector<QVariant> possible(const Row &row, const QString &field) const;
    void note(const Row &row, const QString &field, const QString &event);

    // Every stored input that no acknowledged save explains, and every
    // kreditnavi that is no amount written last, with the field's history.
    QStringList check(ZConnection &c) const;

    static bool same(const QVariant &a, const QVariant &b);
    static QString show(const QVariant &v);

private:
    struct Entry {
        std::vector<QVariant> possible;
        QStringList history;
    };
    std::map<Row, std::map<QString, Entry>> m_rows;
    std::map<QString, Entry> m_orders;
};

} // namespace varnok::test
