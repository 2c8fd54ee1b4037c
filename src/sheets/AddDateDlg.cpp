/*
 * Shows a calendar that opens on today's date and turns the picked day into date_ only when OK is
 * pressed. After Cancel, date_ stays today's date.
 */
#include "sheets/AddDateDlg.h"

#include "core/Translator.h"
#include "shell/common/LanguageLocale.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace km {

AddDateDlg::AddDateDlg(QWidget* parent)
    : QDialog(parent), calendar_(new QCalendarWidget(this)), date_(TodayDate()) {
    setWindowTitle(
        QString::fromStdU16String(Translator::Translate("AddDateDialog", "Add Not Tracked Budget Date")));
    calendar_->setObjectName(QStringLiteral("calendar1037"));
    // The months and weekdays in the window's language.
    calendar_->setLocale(LanguageLocale());
    // The first selection comes from date_ split into calendar fields, so the calendar opens on
    // the same day that GetDate returns before any choice.
    const SystemTime st = DateToSystemTime(date_);
    calendar_->setSelectedDate(QDate(st.wYear, st.wMonth, st.wDay));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdU16String(Translator::Translate("Common", "Cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddDateDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    layout->addWidget(buttons);
}

void AddDateDlg::accept() {
    QDialog::accept();
    const QDate day = calendar_->selectedDate();
    // Writing date_ after QDialog::accept still reaches the caller, because exec returns only once
    // this handler has finished.
    date_ = MakeUtcTime(day.year(), day.month(), day.day(), 2, 0, 0);
}

}  // namespace km
