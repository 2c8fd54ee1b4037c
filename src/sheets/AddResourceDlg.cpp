/*
 * Collects a resource's name, work type and hourly rate. accept checks them in order: name length,
 * empty name, rate as a number, its sign and its upper bound. The first failure shows a message,
 * focuses the offending edit and keeps the dialog open. Only when every check passes are name_,
 * rate_ and workType_ set and the dialog closed.
 */
#include "sheets/AddResourceDlg.h"

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "grid/NumberText.h"
#include "model/WorkTypeList.h"
#include "platform/UserPrompt.h"
#include "sheets/DataExchange.h"
#include "sheets/WorkTypeCombo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace km {
namespace {

constexpr const char* kContext = "IterationResources";

QString Text(const char* context, const char* text) {
    return QString::fromStdU16String(Translator::Translate(context, text));
}

// The rate as typed, a comma read as a point; false when it is no number.
bool ReadRate(const QString& typed, float& rate) {
    // Example: " 12,5 " becomes "12.5" and reads as 12.5, while "1.2,5" becomes "1.2.5" and fails.
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);  // QString::toDouble is locale-free
    // Values beyond 3.0e38 are refused so that the cast to float, whose largest finite value is
    // about 3.4e38, cannot overflow; NaN and infinity are refused too.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 3.0e38)
        return false;
    rate = static_cast<float>(value);
    return true;
}

}  // namespace

AddResourceDlg::AddResourceDlg(const WorkTypeList* workTypes, QWidget* parent)
    : QDialog(parent),
      workTypes_(workTypes),
      nameEdit_(new QLineEdit(this)),
      typeCombo_(new QComboBox(this)),
      rateEdit_(new QLineEdit(QStringLiteral("0"), this)) {
    setWindowTitle(Text(kContext, "Add Resource"));
    nameEdit_->setObjectName(QStringLiteral("edit1001"));
    nameEdit_->setMaxLength(kMaxNameLength);
    typeCombo_->setObjectName(QStringLiteral("combo1041"));
    rateEdit_->setObjectName(QStringLiteral("edit1029"));
    // Without a work type list the combo stays empty, and accept then stores 0 as the work type.
    if (workTypes_)
        FillWorkTypeCombo(*workTypes_, *typeCombo_, true, false, 1);

    auto* form = new QFormLayout(this);
    form->addRow(Text(kContext, "Name:"), nameEdit_);
    form->addRow(Text(kContext, "Type:"), typeCombo_);
    form->addRow(Text(kContext, "Hourly Rate:"), rateEdit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text("Common", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddResourceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Always returns false; the callers ignore it and return on their own after calling it.
bool AddResourceDlg::Refuse(QWidget* control, const std::u16string& message) {
    ShowMessage(message, PromptButtons::Ok, PromptIcon::None);
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    return false;
}

void AddResourceDlg::accept() {
    const QString name = nameEdit_->text();
    // Typing is already capped at kMaxNameLength by setMaxLength; this check still reports a
    // longer text before anything is stored.
    if (name.size() > kMaxNameLength) {
        Refuse(nameEdit_, FormatTranslatedMessageInt(
                              "MessageBox", "Please enter no more than %1% characters.", kMaxNameLength));
        return;
    }
    if (name.isEmpty()) {
        Refuse(nameEdit_, Translator::Translate("MessageBox", "Resource name cannot be empty"));
        return;
    }
    float rate = 0.0f;
    if (!ReadRate(rateEdit_->text(), rate)) {
        Refuse(rateEdit_, EnterNumberMessage());
        return;
    }
    // Exactly 0 passes this check and exactly kMaxRate (100000) passes the next one; 100000.5 is
    // refused.
    if (rate < 0.0f) {
        Refuse(rateEdit_, Translator::Translate("MessageBox", "Hourly Rate cannot be negative"));
        return;
    }
    if (rate > kMaxRate) {
        Refuse(rateEdit_, FormatTranslatedMessageInt("MessageBox", "Hourly Rate cannot be greater than %1%",
                                                     static_cast<long long>(kMaxRate)));
        return;
    }
    name_ = name.toStdU16String();
    rate_ = rate;
    // A work type is read only when a list exists and the combo has a selection; otherwise 0 is
    // stored.
    workType_ =
        workTypes_ && typeCombo_->currentIndex() >= 0 ? GetSelectedWorkType(*typeCombo_, *workTypes_) : 0;
    // The base accept runs last, after the fields are set, so the getters hold the new values once
    // exec returns Accepted.
    QDialog::accept();
}

}  // namespace km
