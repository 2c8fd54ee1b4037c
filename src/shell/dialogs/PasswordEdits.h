#pragma once
// What the three budget password dialogs share: hidden-text edits named by
// their control ids, the OK and Cancel buttons, and the checks of typed
// passwords, whose messages keep the dialog open on the failing edit.

#include <QDialog>

#include <string>

class QGridLayout;
class QLineEdit;

namespace km {

class PasswordDialogBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 32;

protected:
    PasswordDialogBase(QWidget* parent, const std::u16string& caption);

    // A labelled edit whose object name is "edit<id>"; maxLength 0 for none.
    QLineEdit* AddEdit(int labelId, const std::u16string& label, int editId, int maxLength);
    void FinishLayout();
    // Show the message and put the focus on the edit; always false.
    bool Refuse(QLineEdit* edit, const std::u16string& message);
    // The edit holds at most kMaxLength characters.
    bool CheckMaxLength(QLineEdit* edit);
    bool CheckMinLength(QLineEdit* edit);
    static std::u16string Text(const QLineEdit* edit);
    // The saving exchange of the subclass; false keeps the dialog open.
    virtual bool Validate() { return true; }

private:
    void accept() override;

    QGridLayout* grid_;
};

}  // namespace km
