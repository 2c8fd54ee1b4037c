/*
 * Keeps dates sorted in a list widget by inserting each at its place, storing the date under
 * kDateRole and drawing every row through a delegate that colours weekend days. Order, lookup and
 * readback all go through DateAt, so the text shown on an item never decides where a date sits or
 * whether FindDay matches it.
 */
#include "sheets/WeekendListBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace km {
namespace {

bool IsWeekend(Date date) {
    const SystemTime st = DateToSystemTime(date);
    // Only these two day-of-week values get the weekend colour.
    return st.wDayOfWeek == 5 || st.wDayOfWeek == 6;
}

// FindDay compares these day numbers rather than the raw values, so two dates with the same day
// number match even when the values differ.
int64_t DayOf(Date date) {
    return UtcDayNumber(date);
}

class WeekendDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Date date = index.data(WeekendListBox::kDateRole).toLongLong();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        QColor text = selected ? palette.highlightedText().color() : palette.text().color();
        // Weekend rows use red text, or yellow on the selection highlight, whatever the palette's
        // text colour is.
        if (IsWeekend(date))
            text = selected ? QColor(255, 255, 0) : QColor(255, 0, 0);
        // A row whose date is 0, which is also what DateAt gives for a missing item, gets only its
        // background.
        if (date != 0) {
            painter->setPen(text);
            painter->drawText(option.rect.adjusted(2, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QString::fromStdU16String(WeekendListBox::DateText(date)));
        }
        painter->restore();
    }
};

}  // namespace

WeekendListBox::WeekendListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new WeekendDelegate(this));
}

std::u16string WeekendListBox::DateText(Date date) {
    return FormatShortDate(date, "%d %b %y, %a");
}

void WeekendListBox::InsertDate(Date date) {
    int row = 0;
    // A linear scan past every date not later than the new one: with 1, 3, 3, 5 listed, a new 3
    // goes to row 3, after both existing 3s.
    while (row < count() && DateAt(row) <= date)
        ++row;
    auto* item = new QListWidgetItem(QString::fromStdU16String(DateText(date)));
    item->setData(kDateRole, QVariant::fromValue<qlonglong>(date));
    insertItem(row, item);
}

void WeekendListBox::SetDates(const std::vector<Date>& dates) {
    // Clearing first makes repeated calls replace the list; inserting one by one sorts unsorted
    // input, at quadratic cost.
    clear();
    for (Date date : dates)
        InsertDate(date);
}

std::vector<Date> WeekendListBox::Dates() const {
    std::vector<Date> dates;
    dates.reserve(count());
    for (int row = 0; row < count(); ++row)
        dates.push_back(DateAt(row));
    return dates;
}

Date WeekendListBox::DateAt(int row) const {
    const QListWidgetItem* it = item(row);
    // A row outside the list gives 0.
    return it ? it->data(kDateRole).toLongLong() : 0;
}

int WeekendListBox::FindDay(Date date) const {
    for (int row = 0; row < count(); ++row) {
        if (DayOf(DateAt(row)) == DayOf(date))
            return row;
    }
    return -1;
}

}  // namespace km
