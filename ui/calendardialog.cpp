/*
 * A modal date picker: the constructor builds a Czech calendar with Monday first and red weekends
 * above OK and Storno buttons. Activating a day, by double click or Enter, accepts the dialog like
 * OK. The caller runs it and then reads selectedDate.
 */
#include "ui/calendardialog.h"

#include "ui/style.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace varnok {

CalendarDialog::CalendarDialog(const QString &title, const QDate &initial, QWidget *parent)
    : QDialog(parent), m_calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("calendarDialog"));
    setWindowTitle(title);
    // The window's colours, also when its owner does not carry them.
    applyWindowLook(this);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    // Czech month and day names, whatever the default locale is.
    m_calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(200, 0, 0));
    weekend.setBackground(QColor(255, 232, 232));
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // An invalid initial date, such as a default-constructed QDate, opens the calendar on today.
    m_calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a date closes the dialog as accepted, without a click on OK.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
}

// Returns the calendar's selection whether the dialog was accepted or cancelled; the caller must
// check the result of exec itself.
QDate CalendarDialog::selectedDate() const {
    return m_calendar->selectedDate();
}

} // namespace varnok
