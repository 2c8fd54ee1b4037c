#pragma once
// Asks for the agile type of a new project, which cannot change later. OK
// without a choice explains that and keeps the dialog open.

#include <QDialog>

class QComboBox;

namespace km {

class ProjectTypeUnitsDlg : public QDialog {
    Q_OBJECT
public:
    explicit ProjectTypeUnitsDlg(QWidget* parent = nullptr);

    // 0 XP, 1 SCRUM; -1 until OK.
    int ChosenType() const { return chosen_; }
    QComboBox* TypeList() const { return types_; }

    void accept() override;

private:
    QComboBox* types_;
    int chosen_ = -1;
};

}  // namespace km
