/*
 * Builds a one-button box with the error caption and the given icon, and returns ShowModal's
 * result.
 */
#include "ui/stopmessage.h"

#include "common/messages.h"
#include "ui/messagedialog.h"

namespace varnok {

namespace {

int showMessage(QWidget *owner, const QString &text, TMessageDialog::Icon icon) {
    TMessageDialog box(owner);
    box.Caption = msg::text(msg::Id::ErrorCaption);
    box.Text = text;
    // With one button only OK shows, and Esc or closing gives 2 through escapeResult, so 1 means
    // OK.
    box.ButtonCount = 1;
    box.Button1Caption = QStringLiteral("OK");
    box.Button2Caption = QStringLiteral("storno");
    box.IconType = icon;
    return box.ShowModal();
}

} // namespace

int showStopMessage(QWidget *owner, const QString &text) {
    return showMessage(owner, text, TMessageDialog::Icon::Stop);
}

int showInformationMessage(QWidget *owner, const QString &text) {
    return showMessage(owner, text, TMessageDialog::Icon::Information);
}

} // namespace varnok
