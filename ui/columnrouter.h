#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

namespace varnok {

class FieldLink;
class ZQuery;

// Passes a dataset's column writes on to the field links bound to that
// column only. A field exit writes about a hundred columns; telling each
// of the two hundred links about every write cost more than the exit.
class ColumnRouter : public QObject {
    Q_OBJECT
public:
    // The dataset's router, made on first use as its child.
    static ColumnRouter &of(ZQuery *query);

    // Links in the order they were added, which is the order they hear of
    // a write.
    void add(FieldLink *link);
    void remove(FieldLink *link);
    // A link's column changed.
    void invalidate() { m_resultId = 0; }

private:
    explicit ColumnRouter(ZQuery *query);
    void written(int index);
    void rebuild();

    ZQuery *m_query;
    std::vector<QPointer<FieldLink>> m_links;
    std::vector<std::vector<QPointer<FieldLink>>> m_byIndex;
    quint64 m_resultId = 0; // of the result m_byIndex was built for; 0: none
};

} // namespace varnok
