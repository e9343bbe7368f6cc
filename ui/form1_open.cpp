// Choosing the company and year, opening (or generating) the year's
// application, and switching years with the tabs.
#include "ui/form1.h"

#include "app/inifile.h"
#include "app/state.h"
#include "calc/calc.h"
#include "common/error.h"
#include "common/formatsettings.h"
#include "common/messages.h"
#include "records/opening.h"
#include "ui/columnrouter.h"
#include "ui/guard.h"
#include "ui/messagedialog.h"
#include "ui/stopmessage.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>

namespace varnok {

namespace {

void selectTabOfYear(QTabBar *tabs, const QString &year) {
    // Every matching tab is made active in turn; the search goes on after
    // a match, as the tab texts are the years.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == year)
            tabs->setCurrentIndex(i);
}

} // namespace

void TForm1::FormShow() {
    AppState &st = state();
    setDecimalSeparator(u',');

    const QString arg1 = m_args.value(0);
    if (!arg1.isEmpty()) {
        st.CurrentIco = arg1;
    } else {
        IniFile ini(windowStateFile());
        st.CurrentIco =
            ini.readString(QStringLiteral("Posledni"), QStringLiteral("ICO"), QString());
    }
    const QString arg2 = m_args.value(1);
    st.CurrentYear = !arg2.isEmpty() ? arg2 : QString::number(QDate::currentDate().year());

    // The start-up handler has already said why it could not connect: one
    // message, and the window waits for a year tab to try again.
    if (m_notConnected) {
        showNoApplication();
        return;
    }
    bool opened = false;
    try {
        opened = otevri_vetu();
    } catch (...) {
        // A failed or cancelled statement: the error box follows, over a
        // window that says what it shows.
        showNoApplication();
        throw;
    }
    if (opened) {
        showOpenApplication();
    } else {
        showStopMessage(this, msg::format(msg::Id::NoRowForYear, {st.CurrentYear}));
        // The program ends without the close handler: nothing is asked and
        // no statement is sent.
        m_terminating = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        hide();
    }
}

void TForm1::showOpenApplication() {
    AppState &st = state();
    m_noApplication = false;
    suiImagePanel2->setText(ZQuery1->fieldByName(QStringLiteral("nazevpodni")).asString() + u' ' +
                            st.CurrentYear);
    preloz(st.PrintLanguage);
    selectTabOfYear(roky, st.CurrentYear);
    markOpenYearTab();
    reportDuplicateRows();
}

void TForm1::showNoApplication() {
    m_noApplication = true;
    suiImagePanel2->setText(msg::text(msg::Id::NothingOpen));
    markOpenYearTab();
    // The captions are a local file: they show whatever the server does.
    guarded([this] { preloz(state().PrintLanguage); });
}

void TForm1::retryOpening(int tabIndex) {
    AppState &st = state();
    if (m_notConnected) {
        connectToServer();
        m_notConnected = false;
    }
    st.CurrentYear = roky->tabText(tabIndex);
    // As at the start: the newest year with a row, going back from the
    // tab's year; declining the generation leaves the window as it is.
    if (!otevri_vetu()) {
        markOpenYearTab();
        return;
    }
    // The tab of the year found is selected quietly: the opening is done.
    const QSignalBlocker quiet(roky);
    showOpenApplication();
}

void TForm1::markOpenYearTab() {
    const bool open = !m_noApplication && ZQuery1->active() && !ZQuery1->isEmpty();
    roky->setNoneSelected(!open || roky->tabText(roky->currentIndex()) != state().CurrentYear);
}

void TForm1::reportDuplicateRows() {
    // Once per opening: the opening at start may run the tab handler,
    // which opens the row again.
    if (ZQuery1->resultId() == m_duplicatesToldFor)
        return;
    m_duplicatesToldFor = ZQuery1->resultId();
    const QStringList ids = ZQuery1->columnOfAllRows(QStringLiteral("id"));
    if (ids.size() < 2)
        return;
    const AppState &st = state();
    TMessageDialog box(this);
    box.Caption = QStringLiteral("Varnok05");
    box.Text = msg::format(msg::Id::DuplicateRows,
                           {st.CurrentIco, st.CurrentYear,
                            ids.size() == 2 ? QStringLiteral("dvě") : QString::number(ids.size()),
                            ids.join(QStringLiteral(", ")), ids.front()});
    box.ButtonCount = 1;
    box.Button1Caption = QStringLiteral("OK");
    box.IconType = TMessageDialog::Icon::Warning;
    box.ShowModal();
}

bool TForm1::otevri_vetu() {
    AppState &st = state();
    ZQuery &q = *ZQuery1;

    // A. Leaving the current row.
    bool goOn = true;
    if (q.active() && q.modified()) {
        if (pozor->ShowModal() == 2) {
            goOn = false;
        } else {
            q.close();
            opening::runStatement(q, QStringLiteral("rollback"));
        }
    } else {
        q.close();
        // A session that cannot read committed rows (binary log as
        // STATEMENT) would otherwise look at the snapshot of the last
        // opening and miss rows other clerks have saved since.
        opening::endStaleSnapshot(q);
    }

    // B. The first opening falls back to the newest year that has a row.
    if (st.FirstOpenPending) {
        // The controls show the outcome once, not each step.
        const ColumnRouter::Hold quiet(&q);
        const QString requested = st.CurrentYear;
        opening::selectRow(q, st.CurrentIco, st.CurrentYear);
        // Never below 2013, and never below the year asked for.
        while (q.isEmpty() && st.CurrentYear != QStringLiteral("2013") &&
               toIntOrThrow(st.CurrentYear) > 2013) {
            st.CurrentYear = opening::previousYear(st.CurrentYear);
            opening::selectRow(q, st.CurrentIco, st.CurrentYear);
        }
        if (!q.isEmpty()) {
            q.close();
            opening::runStatement(q, QStringLiteral("start transaction"));
            opening::selectRow(q, st.CurrentIco, st.CurrentYear);
            st.FirstOpenPending = false;
            return true;
        }
        q.close();
        st.CurrentYear = requested;
    }

    // C. General opening.
    if (!goOn)
        return false;
    opening::selectRow(q, st.CurrentIco, st.CurrentYear);
    if (q.isEmpty()) {
        q.close();
        opravdu->Text = msg::format(msg::Id::GenerateQuestion, {st.CurrentYear});
        if (opravdu->ShowModal() == 2)
            return false;
        // D. Generation, under a lock and in one transaction.
        switch (opening::generate(q, st.CurrentIco, st.CurrentYear, &calc::completeGenerated)) {
        case opening::Generation::Generated:
            break;
        case opening::Generation::Existing:
            // Not a failure: the other clerk's row opens.
            showInformationMessage(
                this, msg::format(msg::Id::CreatedMeanwhile, {st.CurrentIco, st.CurrentYear}));
            break;
        case opening::Generation::NotInAddressBook:
            showStopMessage(
                this, msg::format(msg::Id::NotInAddressBook, {st.CurrentIco, st.CurrentYear}));
            return false;
        case opening::Generation::ListedTwice:
            showStopMessage(this,
                            msg::format(msg::Id::ListedTwice, {st.CurrentIco, st.CurrentYear}));
            return false;
        }
    }

    // E. Closing: the row is read again inside a new transaction.
    {
        const ColumnRouter::Hold quiet(&q);
        q.close();
        opening::runStatement(q, QStringLiteral("start transaction"));
        opening::selectRow(q, st.CurrentIco, st.CurrentYear);
    }
    if (q.isEmpty()) {
        // Deleted meanwhile by someone else: the window must not offer an
        // empty row for editing.
        q.close();
        showStopMessage(this,
                        msg::format(msg::Id::DeletedMeanwhile, {st.CurrentIco, st.CurrentYear}));
        return false;
    }
    st.FirstOpenPending = false;
    return true;
}

void TForm1::rokyTabActive(int tabIndex) {
    AppState &st = state();
    if (m_noApplication) {
        retryOpening(tabIndex);
        return;
    }
    if (st.FirstOpenPending)
        return;
    const QString previous = st.CurrentYear;
    st.CurrentYear = roky->tabText(tabIndex);
    const bool opened = otevri_vetu();
    if (!opened) {
        st.CurrentYear = previous;
        // Back to the previous year's tab without this handler running
        // again: after "zpět" the row is still open with its changes, and
        // a second run would only ask once more; after "negenerovat" (or a
        // company missing from the address book) the row is reloaded here,
        // also for a year without a tab.
        {
            const QSignalBlocker quiet(roky);
            selectTabOfYear(roky, st.CurrentYear);
        }
        if (!ZQuery1->active())
            otevri_vetu();
    }
    if (ZQuery1->active() && !ZQuery1->isEmpty())
        suiImagePanel2->setText(ZQuery1->fieldByName(QStringLiteral("nazevpodni")).asString() +
                                u' ' + st.CurrentYear);
    markOpenYearTab();
    if (opened)
        reportDuplicateRows();
}

} // namespace varnok
