// Saving the application ("uložit") and closing the window.
#include "ui/form1.h"

#include "app/state.h"
#include "calc/calc.h"
#include "common/error.h"
#include "common/messages.h"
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
    d->Text = msg::text(msg::Id::SaveCreditQuestion);
}

void setConfirmationForm(TMessageDialog *d) {
    d->ButtonCount = 1;
    d->Button1Caption = QStringLiteral("OK");
    d->IconType = TMessageDialog::Icon::Information;
    d->Text = msg::text(msg::Id::CreditSaved);
}

// Another clerk saved fields this window changed too: "přepsat" (1)
// writes this window's values, "převzít" (2) takes the other ones; either
// way the figures computed from them are recomputed. "zpět" (3, also Esc
// and the close button) writes nothing and keeps this window's values.
saving::ConflictAnswer askOverwrite(TForm1 *owner, const WriteConflict &conflict) {
    QString text = msg::text(msg::Id::ConflictQuestion);
    for (const FieldConflict &f : conflict.fields())
        text +=
            msg::format(msg::Id::ConflictField, {fieldTitle(*owner, f.field),
                                                 msg::shortened(f.theirs), msg::shortened(f.ours)});
    text += msg::text(msg::Id::ConflictChoices);
    TMessageDialog d(owner);
    d.Caption = msg::text(msg::Id::DialogCaption);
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
        throw Error(msg::text(msg::Id::NothingToSave));

    // Post (merged with what another clerk saved meanwhile), "commit",
    // "start transaction", read the row back.
    try {
        calc::commitApplication(q,
                                [this](const WriteConflict &c) { return askOverwrite(this, c); });
    } catch (const saving::SaveCancelled &e) {
        // Not a failure: the clerk chose to keep the values unsaved.
        TMessageDialog d(this);
        d.Caption = msg::text(msg::Id::DialogCaption);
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
        showStopMessage(this, msg::text(msg::Id::NoGrantDate));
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
        showStopMessage(this, msg::format(msg::Id::NoOrderData, {state().CurrentIco}));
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
