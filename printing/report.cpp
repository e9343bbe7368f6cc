/*
 * Holds a report's template and the pages prepared from it: a template is loaded, its variables
 * set, the report prepared, then exported through a filter. Variable names match without regard to
 * case.
 */
#include "printing/report.h"

#include "common/error.h"
#include "common/messages.h"
#include "printing/engineerror.h"
#include "printing/exportfilter.h"
#include "printing/fileerrors.h"
#include "printing/templatexml.h"

#include <QFileInfo>

namespace varnok::report {

void Report::clear() {
    m_template = Template();
}

// Clearing first leaves an empty template when the file is missing or unreadable; a missing file
// throws only when raiseIfMissing is set, otherwise it gives false.
bool Report::loadFromFile(const QString &path, bool raiseIfMissing) {
    clear();
    if (!QFileInfo::exists(path)) {
        if (raiseIfMissing)
            throw cannotOpenFile(path, QStringLiteral("No such file or directory"));
        return false;
    }
    m_template = loadTemplate(path);
    return true;
}

void Report::saveToFile(const QString &path) const {
    saveTemplate(path, m_template);
}

// The first variable whose name matches ignoring case gets the value, so setting "TXT_01"
// overwrites "txt_01"; an unknown name is appended.
void Report::setVariable(const QString &name, const QString &value) {
    for (Variable &v : m_template.variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    m_template.variables.push_back({name, value});
}

bool Report::hasVariable(const QString &name) const {
    for (const Variable &v : m_template.variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Report::variable(const QString &name) const {
    for (const Variable &v : m_template.variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    return QString();
}

// Without clearLastReport the new pages go after those already prepared; a failure discards every
// prepared page, earlier ones too, shows the engine's message and returns false.
bool Report::prepareReport(bool clearLastReport) {
    if (clearLastReport)
        m_prepared = PreparedReport();
    PrepareOptions options;
    if (m_printedAt.isValid())
        options.printedAt = m_printedAt;
    try {
        PreparedReport pages = report::prepareReport(m_template, m_dataSet, options);
        for (PreparedPage &p : pages.pages)
            m_prepared.pages.push_back(std::move(p));
        return true;
    } catch (const Error &e) {
        m_prepared = PreparedReport();
        showEngineError(e.message());
        return false;
    }
}

bool Report::exportTo(ExportFilter &filter) {
    if (m_prepared.isEmpty()) {
        showEngineError(msg::text(msg::Id::NothingToExport));
        return false;
    }
    return filter.exportReport(m_prepared);
}

} // namespace varnok::report
