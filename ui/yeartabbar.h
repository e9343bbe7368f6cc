#pragma once

#include <QTabBar>

namespace varnok {

// The year tabs (roky). While the open year has no tab of its own, or no
// application is open at all, no tab is drawn as selected; a click on the
// tab that is still current underneath then reports itself through
// clickedWhileNoneSelected, since the tab strip reports only changes of
// its index.
class YearTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit YearTabBar(QWidget *parent = nullptr);

    void setNoneSelected(bool none);
    bool noneSelected() const { return m_noneSelected; }

signals:
    void clickedWhileNoneSelected(int index);

protected:
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override;

private:
    bool m_noneSelected = false;
};

} // namespace varnok
