#pragma once

#include <QLabel>

namespace varnok {

// The title over the right part of the year tabs: company name and year,
// right-aligned. A name too long for the room the tabs leave is shortened
// in its middle, so the year at the end always shows; text() keeps it whole.
class TitlePanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace varnok
