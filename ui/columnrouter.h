#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

namespace varnok {

class FieldLink;
class ZQuery;

// Tells the field links bound to a dataset what happened to it: a reset
// or a change of state to all, a column write only to the links of that
// column. A field exit writes about a hundred columns; telling each of the
// two hundred links about every write cost more than the exit.
class ColumnRouter : public QObject {
    Q_OBJECT
public:
    // The dataset's router, made on first use as its child.
    static ColumnRouter &of(ZQuery *query);

    // While one is held the links hear nothing; when the last goes, each
    // shows the dataset afresh once if anything happened. For a series of
    // statements that closes and reopens the row, so that the controls do
    // not show every step.
    class Hold {
    public:
        // Later: the links are told from the event loop, after the work
        // in hand; a window that closes meanwhile never spends it.
        enum Release { Now, Later };
        explicit Hold(ZQuery *query, Release release = Now);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<ColumnRouter> m_router;
        Release m_release;
    };

    // Links in the order they were added, which is the order they hear of
    // a write.
    void add(FieldLink *link);
    void remove(FieldLink *link);
    // A link's column changed.
    void invalidate() { m_resultId = 0; }

private:
    explicit ColumnRouter(ZQuery *query);
    void written(int index);
    void reset();
    void stateChanged();
    void rebuild();
    // The links as they are now: telling one may add or drop others.
    std::vector<QPointer<FieldLink>> links() const { return m_links; }

    ZQuery *m_query;
    std::vector<QPointer<FieldLink>> m_links;
    std::vector<std::vector<QPointer<FieldLink>>> m_byIndex;
    quint64 m_resultId = 0; // of the result m_byIndex was built for; 0: none
    int m_holds = 0;
    bool m_missed = false; // something happened while held
};

} // namespace varnok
