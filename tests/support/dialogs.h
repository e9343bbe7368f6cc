#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "ui/messagedialog.h"

namespace varnok::test {

// Answers the program's message dialogs as they appear: the n-th dialog
// shown gets the n-th answer (1 or 2). Dialogs beyond the list are
// answered with 2 and recorded as unexpected. The texts of all dialogs
// shown are kept, in order.
class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(QList<int> answers);
    ~DialogAnswerer() override;

    QStringList texts; // text of every dialog shown
    QStringList captions;
    QList<TMessageDialog::Icon> icons; // icon of every dialog shown
    int unexpected = 0;
    // Runs when a dialog has appeared, before it is answered; gets its text.
    std::function<void(const QString &)> onShown;

private:
    void poll();
    QList<int> m_answers;
    QTimer m_timer;
};

} // namespace varnok::test
