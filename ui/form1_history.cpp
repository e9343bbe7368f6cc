// The change history of the open application: Ctrl+H and "Historie pole…".
#include "ui/form1.h"

#include "common/error.h"
#include "common/formatsettings.h"
#include "common/messages.h"
#include "records/query.h"
#include "ui/fieldtitle.h"
#include "ui/guard.h"
#include "ui/historymenu.h"
#include "ui/historywindow.h"

#include <QDate>

namespace varnok {

namespace {

// A stored value as the window's field shows it: numbers with the decimal
// comma, dates as d.M.yyyy.
QString shownValue(ZQuery &q, const QString &column, const QString &stored) {
    // A closed query, or a column it does not have, gives no field, and the stored text is shown
    // unchanged.
    const ZField *f = q.active() ? q.findField(column) : nullptr;
    if (!f)
        return stored;
    switch (f->kind()) {
    case ZField::Kind::Float: {
        bool ok = false;
        const double d = stored.toDouble(&ok);
        return ok ? formatFloat(d) : stored;
    }
    case ZField::Kind::Date: {
        // A date stored as yyyy-MM-dd, e.g. "2013-04-05", shows as 5.4.2013; text that does not
        // parse is returned as stored.
        const QDate d = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("d.M.yyyy")) : stored;
    }
    default:
        return stored;
    }
}

} // namespace

void TForm1::wireHistory() {
    // Each history request runs inside guarded, so an Error thrown by historieZadosti ends there.
    new HistoryAccess(this,
                      [this](const QString &column) { guarded([&] { historieZadosti(column); }); });
}

void TForm1::historieZadosti(const QString &column) {
    ZQuery &q = *ZQuery1;
    // Without an open row there is no id to look up, so the request stops with a message.
    if (!q.active() || q.isEmpty())
        throw Error(msg::text(msg::Id::NothingForHistory));
    const qlonglong id = q.fieldByName(QStringLiteral("id")).value().toLongLong();
    HistoryWindow::Naming naming;
    // kreditnavi gets its own title; every other column uses the window's field title.
    naming.title = [this](const QString &c) {
        return c == QLatin1String("kreditnavi")
                   ? QStringLiteral("Kredit do objednávek (kreditnavi)")
                   : fieldTitle(*this, c);
    };
    // The query is taken by reference; the window that uses it lives only until exec returns.
    naming.value = [&q](const QString &c, const QString &stored) {
        return shownValue(q, c, stored);
    };
    HistoryWindow window(*ZConnection1, id, std::move(naming), column, this);
    window.exec();
}

} // namespace varnok
