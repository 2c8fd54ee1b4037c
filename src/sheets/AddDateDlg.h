#pragma once
// Picks a budget date outside the sprint from a month calendar.

#include "core/Dates.h"

#include <QDialog>

class QCalendarWidget;

namespace km {

class AddDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit AddDateDlg(QWidget* parent = nullptr);
    // The chosen day at 02:00 UTC.
    Date GetDate() const { return date_; }

    void accept() override;

private:
    QCalendarWidget* calendar_;
    Date date_;
};

}  // namespace km
