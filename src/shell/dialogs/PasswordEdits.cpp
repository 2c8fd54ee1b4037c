/*
 * Supplies the shared parts of the password dialogs. A grid is filled row by row, each row a label
 * and a hidden-text edit, with the OK and Cancel row added last. The checks show a warning and put
 * the focus back on the failing edit. Subclasses call AddEdit for each field and then FinishLayout
 * once. OK goes through the overridden accept, which closes the dialog only when the subclass's
 * Validate returns true.
 */
#include "shell/dialogs/PasswordEdits.h"

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "platform/UserPrompt.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace km {

PasswordDialogBase::PasswordDialogBase(QWidget* parent, const std::u16string& caption)
    : QDialog(parent), grid_(new QGridLayout(this)) {
    setWindowTitle(QString::fromStdU16String(caption));
}

QLineEdit* PasswordDialogBase::AddEdit(int labelId, const std::u16string& label, int editId, int maxLength) {
    // Each call appends a row below the existing ones, so the edits stand in the order they were
    // added.
    const int row = grid_->rowCount();
    auto* caption = new QLabel(QString::fromStdU16String(label), this);
    caption->setObjectName(QStringLiteral("static%1").arg(labelId));
    caption->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edit%1").arg(editId));
    edit->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    caption->setBuddy(edit);
    grid_->addWidget(caption, row, 0);
    grid_->addWidget(edit, row, 1);
    return edit;
}

void PasswordDialogBase::FinishLayout() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdU16String(Translator::Translate("Common", "Cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The buttons go below the edits and span both columns, so FinishLayout must come after the
    // last AddEdit.
    grid_->addWidget(buttons, grid_->rowCount(), 0, 1, 2);
}

bool PasswordDialogBase::Refuse(QLineEdit* edit, const std::u16string& message) {
    ShowMessage(message, PromptButtons::Ok, PromptIcon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool PasswordDialogBase::CheckMaxLength(QLineEdit* edit) {
    // The check counts the text's UTF-16 code units; for example, 33 units fails against a
    // kMaxLength of 32.
    if (edit->text().size() <= kMaxLength)
        return true;
    return Refuse(edit, FormatTranslatedMessageInt("MessageBox", "Please enter no more than %1% characters.",
                                                   kMaxLength));
}

bool PasswordDialogBase::CheckMinLength(QLineEdit* edit) {
    if (edit->text().size() >= kMinLength)
        return true;
    return Refuse(edit,
                  FormatTranslatedMessageInt(
                      "MessageBox", "Password length should not be less than %1% characters", kMinLength));
}

std::u16string PasswordDialogBase::Text(const QLineEdit* edit) {
    return edit->text().toStdU16String();
}

// Validate shows its messages before anything closes; a false result leaves the dialog open with
// the typed texts still in it.
void PasswordDialogBase::accept() {
    if (Validate())
        QDialog::accept();
}

}  // namespace km
