#include "ui/yeartabbar.h"

#include <QStyleOptionTab>

namespace varnok {

YearTabBar::YearTabBar(QWidget *parent) : QTabBar(parent) {
    // The press that would not change the index: the click handler of the
    // current tab, which looks unselected.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (m_noneSelected && index >= 0 && index == currentIndex())
            emit clickedWhileNoneSelected(index);
    });
}

void YearTabBar::setNoneSelected(bool none) {
    if (m_noneSelected == none)
        return;
    m_noneSelected = none;
    update();
}

void YearTabBar::initStyleOption(QStyleOptionTab *option, int tabIndex) const {
    QTabBar::initStyleOption(option, tabIndex);
    if (!m_noneSelected)
        return;
    option->state &= ~QStyle::State_Selected;
    option->selectedPosition = QStyleOptionTab::NotAdjacent;
}

} // namespace varnok
