#pragma once
// A list of dates in ascending order that shows Saturdays and Sundays in
// red (yellow when selected). Each item keeps its date as item data.

#include "core/Dates.h"

#include <QListWidget>

#include <vector>

namespace km {

class WeekendListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kDateRole = Qt::UserRole;

    explicit WeekendListBox(QWidget* parent = nullptr);

    // "%d %b %y, %a" in UTC, as the list shows a date.
    static std::u16string DateText(Date date);

    // Before the first later date, after equal ones.
    void InsertDate(Date date);
    void SetDates(const std::vector<Date>& dates);
    std::vector<Date> Dates() const;
    Date DateAt(int row) const;
    // The row holding the calendar day of `date`, or -1.
    int FindDay(Date date) const;
};

}  // namespace km
