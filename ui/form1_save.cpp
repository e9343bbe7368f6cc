// Saving the application ("uložit") and closing the window.
#include "ui/form1.h"

#include "app/state.h"
#include "calc/calc.h"
#include "common/error.h"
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
// writes this window's values, "převzít" (2, Esc) takes the other ones.
// Either way the figures computed from them are recomputed.
bool askOverwrite(TForm1 *owner, const WriteConflict &conflict) {
    QString text = QStringLiteral("Jiný uživatel mezitím uložil tato pole, která jste také "
                                  "změnili:\n");
    for (const FieldConflict &f : conflict.fields())
        text += QStringLiteral("\n%1: jiný uživatel „%2“, toto okno „%3“")
                    .arg(fieldTitle(*owner, f.field), f.theirs, f.ours);
    text += QStringLiteral("\n\nPřepsat je hodnotami z tohoto okna, nebo převzít hodnoty "
                           "jiného uživatele? Ostatní vaše změny se uloží v obou případech.");
    TMessageDialog d(owner);
    d.Caption = QStringLiteral("Varnok05 - kredity");
    d.Text = text;
    d.ButtonCount = 2;
    d.Button1Caption = QStringLiteral("přepsat");
    d.Button2Caption = QStringLiteral("převzít");
    d.IconType = TMessageDialog::Icon::Warning;
    return d.ShowModal() == 1;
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
    calc::commitApplication(q, [this](const WriteConflict &c) { return askOverwrite(this, c); });

    if (q.isEmpty() || q.fieldByName(QStringLiteral("priznani")).isNull()) {
        showStopMessage(this, QStringLiteral("Není vyplněno datum přiznání kreditu!"));
        return;
    }
    if (ulozit->ShowModal() != 1)
        return;

    // The amount is the saved row's, read under a lock in the same
    // transaction as the order data's update, which also ends the
    // transaction begun above.
    const bool matched = saving::writeOrderData(q, state().CurrentIco);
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
