#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace varnok {

// The way from a field to its history: Ctrl+H anywhere in the window (in
// a bound field: that field's changes, elsewhere the whole application's)
// and the item "Historie pole…" in every bound field's context menu. Both
// call `show` with the field's column, or with "" for the application.
class HistoryAccess : public QObject {
public:
    HistoryAccess(QWidget *window, std::function<void(const QString &column)> show);

    // The column of a bound field, "" for any other widget.
    static QString columnOf(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &)> m_show;
};

} // namespace varnok
