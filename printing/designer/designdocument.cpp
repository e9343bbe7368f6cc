/*
 * Keeps the report's template editable with whole-state undo. Each edit copies the current
 * DesignState, applies a function to the copy, shows the result through restore and pushes a
 * SnapshotCommand that holds both states. A drag takes a separate path: beginLive saves a base,
 * every live edit is reapplied to that base, and commitLive turns the whole drag into one step.
 * restore is where edits, undo and redo write the template back, and it keeps at least one page
 * and a selection that fits the shown page.
 */
#include "printing/designer/designdocument.h"

#include "printing/report.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

namespace varnok::designer {

namespace {

// An undo step between two complete states.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument &doc, const QString &text, DesignState before, DesignState after,
                    int mergeId)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_mergeId(mergeId) {}

    void undo() override { m_doc.restore(m_before); }
    void redo() override {
        // The first redo happens on push, when the document already shows
        // the new state.
        if (m_pushed)
            m_doc.restore(m_after);
        m_pushed = true;
    }
    int id() const override { return m_mergeId; }
    // QUndoStack offers merging only between commands whose ids are equal and not -1, so the cast
    // holds. Example: two arrow-key moves of object 3 that share a mergeId become one step, and
    // undoing it returns to the state before the first move.
    bool mergeWith(const QUndoCommand *other) override {
        const auto *o = static_cast<const SnapshotCommand *>(other);
        // Only a repeat on the same objects continues the step.
        if (o->m_mergeId != m_mergeId || o->m_before.page != m_after.page ||
            o->m_before.selection != m_after.selection)
            return false;
        // This command keeps its own before state and takes the newer after state.
        m_after = o->m_after;
        return true;
    }

private:
    DesignDocument &m_doc;
    DesignState m_before, m_after;
    int m_mergeId;
    // This stays false until the redo that push runs has been skipped.
    bool m_pushed = false;
};

// A report without pages gets one: A4 portrait with 10 mm margins.
void ensurePage(report::Template &t) {
    if (t.pages.empty()) {
        report::Page page;
        page.name = QStringLiteral("Page1");
        t.pages.push_back(page);
    }
}

} // namespace

DesignDocument::DesignDocument(report::Report &report, QObject *parent)
    : QObject(parent), m_report(report), m_undo(new QUndoStack(this)) {
    // The added page becomes part of the saved state, so a new document starts unmodified.
    ensurePage(m_report.templ());
    m_undo->setClean();
}

const report::Template &DesignDocument::templ() const {
    return m_report.templ();
}

report::Template &DesignDocument::mutableTempl() {
    return m_report.templ();
}

const report::Page &DesignDocument::page() const {
    // The index is valid because m_page is clamped and the template always keeps a page.
    return templ().pages[size_t(m_page)];
}

void DesignDocument::setPageIndex(int page) {
    // Switching page clears the selection, because its indices refer to the old page's objects.
    page = qBound(0, page, int(templ().pages.size()) - 1);
    if (page == m_page)
        return;
    m_page = page;
    m_selection.clear();
    emit pageChanged();
    emit selectionChanged();
}

void DesignDocument::setSelection(std::vector<int> selection) {
    // Sorting and removing duplicates let isSelected use a binary search. Example: {5, 2, 2}
    // becomes {2, 5}, and on a page with three objects normalizing leaves {2}.
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    normalizeSelection();
    emit selectionChanged();
}

void DesignDocument::normalizeSelection() {
    const int count = int(page().objects.size());
    // remove_if keeps the remaining order, so the selection stays ascending.
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                     [count](int i) { return i < 0 || i >= count; }),
                      m_selection.end());
}

bool DesignDocument::isSelected(int index) const {
    return std::binary_search(m_selection.begin(), m_selection.end(), index);
}

const report::ReportObject *DesignDocument::object(int index) const {
    const auto &objects = page().objects;
    return index >= 0 && index < int(objects.size()) ? &objects[size_t(index)] : nullptr;
}

bool DesignDocument::isModified() const {
    // Undoing back to the saved step makes the document unmodified again.
    return !m_undo->isClean();
}

DesignState DesignDocument::state() const {
    return {templ(), m_page, m_selection};
}

void DesignDocument::restore(const DesignState &s) {
    // The requested page is compared before clamping, so a clamped request can still report a
    // switch.
    const bool pageSwitched = s.page != m_page;
    mutableTempl() = s.templ;
    ensurePage(mutableTempl());
    m_page = qBound(0, s.page, int(templ().pages.size()) - 1);
    m_selection = s.selection;
    normalizeSelection();
    if (pageSwitched)
        emit pageChanged();
    // changed and selectionChanged are always sent; pageChanged is sent only on a switch.
    emit changed();
    emit selectionChanged();
}

void DesignDocument::replaceTemplate(report::Template templ) {
    // The live base and the history are both dropped, because their snapshots hold the old
    // template.
    m_liveBase.reset();
    m_undo->clear();
    restore(DesignState{std::move(templ), 0, {}});
    // restore signals a page change only when the index differs, but page 0 of a new template is
    // new content.
    emit pageChanged();
    m_undo->setClean();
}

void DesignDocument::change(const QString &text, const std::function<void(DesignState &)> &edit,
                            int mergeId) {
    DesignState before = state();
    DesignState after = before;
    edit(after);
    // An edit that changes only the selection makes no step, and its selection is not applied
    // either.
    if (after.templ == before.templ && after.page == before.page)
        return; // nothing to undo
    // The new state is shown before the push, which is why SnapshotCommand skips its first redo.
    restore(after);
    m_undo->push(new SnapshotCommand(*this, text, std::move(before), std::move(after), mergeId));
}

void DesignDocument::beginLive() {
    // A second call replaces the base.
    m_liveBase = std::make_unique<DesignState>(state());
}

void DesignDocument::live(const std::function<void(DesignState &)> &edit) {
    if (!m_liveBase)
        return;
    // Each live edit starts from the base, so it must give the total change since the drag began.
    // Example: moves of 3 mm and then 5 mm end 5 mm from the start, not 8 mm.
    DesignState s = *m_liveBase;
    edit(s);
    restore(s);
}

void DesignDocument::commitLive(const QString &text) {
    if (!m_liveBase)
        return;
    DesignState before = std::move(*m_liveBase);
    m_liveBase.reset();
    DesignState after = state();
    // A drag that left the template unchanged, such as a click without moving, makes no step.
    if (after.templ == before.templ)
        return;
    m_undo->push(new SnapshotCommand(*this, text, std::move(before), std::move(after), -1));
}

void DesignDocument::cancelLive() {
    if (!m_liveBase)
        return;
    const DesignState base = std::move(*m_liveBase);
    m_liveBase.reset();
    restore(base);
}

void DesignDocument::save(const QString &path) {
    m_report.saveToFile(path);
    // If saveToFile throws, setClean is skipped and the document stays modified.
    m_undo->setClean();
}

} // namespace varnok::designer
