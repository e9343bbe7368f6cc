#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QGridLayout;
class QLabel;
class QPushButton;

namespace varnok {

class MessageText;

// The skinned message box of the window (pozor, ulozit, opravdu and the
// boxes made at run time): caption, text, icon, one to three buttons.
// ShowModal returns the number of the button pressed; Esc or closing the
// box gives 2, or 3 in a box with three buttons (the last one stands for
// "do nothing").
// Button 1 has the focus when the box opens; Enter and Space press the
// focused button, Tab and the arrow keys move between the buttons.
class TMessageDialog : public QDialog {
    Q_OBJECT
public:
    enum class Icon { None, Warning, Stop, Information, Help };

    explicit TMessageDialog(QWidget *owner = nullptr);

    QString Caption;
    QString Text;
    int ButtonCount = 2;
    QString Button1Caption = QStringLiteral("OK");
    QString Button2Caption = QStringLiteral("Cancel");
    QString Button3Caption;
    Icon IconType = Icon::None;

    int ShowModal();
    // Shows the box modally without waiting for it; the caller's loop goes
    // on, and finished() tells when the box has been closed.
    void Show();

    // For tests and scripts: the message dialog that is shown modally now,
    // or nullptr.
    static TMessageDialog *active();
    // Presses a button of the shown dialog (as a click would).
    void press(int button);
    QPushButton *button(int n) const;
    QString shownText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kMaxButtons = 3;
    void rebuild();
    int escapeResult() const;
    int indexOf(QObject *button) const; // 1..3, 0 for no button
    void placeCentred();
    QLabel *m_icon = nullptr;
    MessageText *m_text = nullptr;
    QGridLayout *m_grid = nullptr;
    std::array<QPushButton *, kMaxButtons> m_buttons{};
    QPushButton *m_button1 = nullptr;
    int m_result = 2;
};

} // namespace varnok
