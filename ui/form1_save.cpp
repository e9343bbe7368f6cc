// Saving the application ("uložit") and closing the window.
#include "ui/form1.h"

#include "app/state.h"
#include "calc/calc.h"
#include "common/error.h"
#include "records/connection.h"
#include "records/opening.h"
#include "records/saving.h"
#include "ui/columnrouter.h"
#include "ui/fieldtitle.h"
#include "ui/messagedialog.h"
#include "ui/stopmessage.h"

namespace varnok {

namespace {

void setQuestionForm(TMessageDialog *d) {
    d->ButtonCount = 2;
    d->Button1Caption = QStringLiteral("uložit");
    d->IconType = TMessageDialog::Icon::Help;
    d->Text = QStringLiteral("Uložit částku kreditu do objednávek?");
}

void setConfirmationForm(TMessageDialog *d) {
    d->ButtonCount = 1;
    d->Button1Caption = QStringLiteral("OK");
    d->IconType = TMessageDialog::Icon::Information;
    d->Text = QStringLiteral("Částka kreditu do objednávek uložena!");
}

// Another clerk saved fields this window changed too: "přepsat" (1)
// writes this window's values, "převzít" (2) takes the other ones; either
// way the figures computed from them are recomputed. "zpět" (3, also Esc
// and the close button) writes nothing and keeps this window's values.
saving::ConflictAnswer askOverwrite(TForm1 *owner, const WriteConflict &conflict) {
    QString text = QStringLiteral("Jiný uživatel mezitím uložil tato pole, která jste také "
                                  "změnili:\n");
    for (const FieldConflict &f : conflict.fields())
        text += QStringLiteral("\n%1: jiný uživatel „%2“, toto okno „%3“")
                    .arg(fieldTitle(*owner, f.field), f.theirs, f.ours);
    text += QStringLiteral("\n\n„přepsat“ uloží v těchto polích hodnoty z tohoto okna, "
                           "„převzít“ hodnoty jiného uživatele; ostatní vaše změny se v obou "
                           "případech uloží a vypočtené údaje se přepočítají.\n„zpět“ neuloží "
                           "nic: vaše hodnoty zůstanou v okně neuložené.");
    TMessageDialog d(owner);
    d.Caption = QStringLiteral("Varnok05 - kredity");
    d.Text = text;
    d.ButtonCount = 3;
    d.Button1Caption = QStringLiteral("přepsat");
    d.Button2Caption = QStringLiteral("převzít");
    d.Button3Caption = QStringLiteral("zpět");
    d.IconType = TMessageDialog::Icon::Warning;
    switch (d.ShowModal()) {
    case 1:
        return saving::ConflictAnswer::KeepMine;
    case 2:
        return saving::ConflictAnswer::TakeTheirs;
    default:
        return saving::ConflictAnswer::Cancel;
    }
}

// A value the server would have clipped, named as on screen.
[[noreturn]] void rethrowNamed(const TForm1 &form, const ClippedData &e) {
    throw SqlError(e.messageFor(e.column() == QLatin1String("kreditnavi")
                                    ? QStringLiteral("Kredit do objednávek (kreditnavi)")
                                    : fieldTitle(form, e.column())),
                   e.code());
}

} // namespace

void TForm1::suiButton3Click() {
    ZQuery &q = *ZQuery1;
    // An open result without a row (a failed first opening) has nothing
    // to save either: nothing is sent.
    if (!q.active() || q.isEmpty())
        throw Error(QStringLiteral("Není otevřena žádná věta žádosti o kredit, není co uložit."));

    // Post (merged with what another clerk saved meanwhile), "commit",
    // "start transaction", read the row back.
    try {
        calc::commitApplication(q,
                                [this](const WriteConflict &c) { return askOverwrite(this, c); });
    } catch (const saving::SaveCancelled &e) {
        // Not a failure: the clerk chose to keep the values unsaved.
        TMessageDialog d(this);
        d.Caption = QStringLiteral("Varnok05 - kredity");
        d.Text = e.message();
        d.ButtonCount = 1;
        d.Button1Caption = QStringLiteral("OK");
        d.IconType = TMessageDialog::Icon::Information;
        d.ShowModal();
        return;
    } catch (const ClippedData &e) {
        rethrowNamed(*this, e);
    }

    if (q.isEmpty() || q.fieldByName(QStringLiteral("priznani")).isNull()) {
        showStopMessage(this, QStringLiteral("Není vyplněno datum přiznání kreditu!"));
        return;
    }
    if (ulozit->ShowModal() != 1)
        return;

    // The amount is the saved row's, read under a lock in the same
    // transaction as the order data's update, which also ends the
    // transaction begun above.
    bool matched = false;
    try {
        matched = saving::writeOrderData(q, state().CurrentIco);
    } catch (const ClippedData &e) {
        rethrowNamed(*this, e);
    }
    if (!matched) {
        showStopMessage(this, QStringLiteral("Firma %1 nemá záznam v objednávkách (adresarbor), "
                                             "částka kreditu do objednávek nebyla uložena.")
                                  .arg(state().CurrentIco));
        return;
    }

    setConfirmationForm(ulozit);
    ulozit->ShowModal();
    setQuestionForm(ulozit);
}

void TForm1::FormClose(bool *canClose) {
    ZQuery &q = *ZQuery1;
    if (q.active() && q.modified()) {
        if (pozor->ShowModal() == 2) {
            *canClose = false;
            return;
        }
        q.close();
        opening::runStatement(q, QStringLiteral("rollback"));
        return;
    }
    // The window is closing: its controls follow the closed row only if it
    // stays open.
    const ColumnRouter::Hold quiet(&q, ColumnRouter::Hold::Later);
    q.close();
}

} // namespace varnok
