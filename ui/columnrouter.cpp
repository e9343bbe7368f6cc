/*
 * Routes the dataset's notifications to its field links: a reset or change of state goes to every
 * link, a column write only to the links bound to that column. Those are found through a table per
 * field index, which rebuild() makes again whenever the query's result id differs from the one it
 * was built for; add(), remove() and invalidate() zero that id so the next write rebuilds it.
 * While any Hold exists, each notification only sets m_missed, and releasing the last Hold sends
 * one reset to every link.
 */
#include "ui/columnrouter.h"

#include "records/query.h"
#include "ui/fieldlink.h"

#include <QHash>
#include <QTimer>
#include <algorithm>

namespace varnok {

// The router is the query's child, so the query deletes it, and of() finds it among the query's
// children.
ColumnRouter::ColumnRouter(ZQuery *query) : QObject(query), m_query(query) {
    connect(query, &ZQuery::dataReset, this, &ColumnRouter::reset);
    connect(query, &ZQuery::fieldChanged, this, &ColumnRouter::written);
    connect(query, &ZQuery::stateChanged, this, &ColumnRouter::stateChanged);
}

ColumnRouter::Hold::Hold(ZQuery *query, Release release)
    : m_router(&ColumnRouter::of(query)), m_release(release) {
    ++m_router->m_holds;
}

ColumnRouter::Hold::~Hold() {
    if (!m_router)
        return;
    // With Later, the last hold and something missed, the count stays up until the queued call, so
    // notifications in between are still held; if the router goes first, the timer bound to it
    // never runs.
    if (m_release == Later && m_router->m_holds == 1 && m_router->m_missed) {
        // Held on until the event loop comes round, then released.
        QTimer::singleShot(0, m_router.data(), [router = m_router.data()] {
            if (--router->m_holds == 0 && router->m_missed) {
                router->m_missed = false;
                router->reset();
            }
        });
        return;
    }
    if (--m_router->m_holds > 0 || !m_router->m_missed)
        return;
    m_router->m_missed = false;
    m_router->reset();
}

ColumnRouter &ColumnRouter::of(ZQuery *query) {
    // Only a direct child counts.
    if (auto *r = query->findChild<ColumnRouter *>(QString(), Qt::FindDirectChildrenOnly))
        return *r;
    return *new ColumnRouter(query);
}

void ColumnRouter::add(FieldLink *link) {
    m_links.emplace_back(link);
    invalidate();
}

void ColumnRouter::remove(FieldLink *link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
    invalidate();
}

void ColumnRouter::rebuild() {
    m_resultId = m_query->resultId();
    // Links whose objects are gone are null QPointers by now and are dropped.
    m_links.erase(std::remove(m_links.begin(), m_links.end(), nullptr), m_links.end());
    QHash<const ZField *, int> indexOf;
    for (int i = 0; i < m_query->fieldCount(); ++i)
        indexOf.insert(&m_query->field(i), i);
    m_byIndex.assign(size_t(m_query->fieldCount()), {});
    // Links land in each column's list in the order of m_links, so they hear a write in the order
    // they were added.
    for (const QPointer<FieldLink> &link : m_links)
        if (const ZField *f = link->field())
            m_byIndex[size_t(indexOf.value(f))].push_back(link);
}

void ColumnRouter::reset() {
    // While held, the event is only remembered; releasing the last Hold sends one reset instead.
    if (m_holds > 0) {
        m_missed = true;
        return;
    }
    for (const QPointer<FieldLink> &link : links())
        if (link)
            link->datasetReset();
}

void ColumnRouter::stateChanged() {
    if (m_holds > 0) {
        m_missed = true;
        return;
    }
    for (const QPointer<FieldLink> &link : links())
        if (link)
            emit link->refresh();
}

void ColumnRouter::written(int index) {
    if (m_holds > 0) {
        m_missed = true;
        return;
    }
    // After invalidate() the stored id is 0, so the next write rebuilds before the lookup.
    if (m_resultId != m_query->resultId())
        rebuild();
    // An index outside the table, such as -1, reaches no link.
    if (index < 0 || size_t(index) >= m_byIndex.size())
        return;
    // A copy: showing a value may add or drop links.
    const std::vector<QPointer<FieldLink>> links = m_byIndex[size_t(index)];
    for (const QPointer<FieldLink> &link : links)
        if (link)
            link->reset();
}

} // namespace varnok
