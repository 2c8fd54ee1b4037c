#pragma once
// Asks for a new resource of an iteration: its name, work type and hourly
// rate. The caller checks that the name is unique.

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;

namespace km {

class WorkTypeList;

class AddResourceDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 100;
    static constexpr float kMaxRate = 100000.0f;

    explicit AddResourceDlg(const WorkTypeList* workTypes, QWidget* parent = nullptr);

    std::u16string GetName() const { return name_; }
    int32_t GetWorkType() const { return workType_; }
    float GetRate() const { return rate_; }

    void accept() override;

private:
    bool Refuse(QWidget* control, const std::u16string& message);

    const WorkTypeList* workTypes_;
    QLineEdit* nameEdit_;
    QComboBox* typeCombo_;
    QLineEdit* rateEdit_;
    std::u16string name_;
    int32_t workType_ = 0;
    float rate_ = 0.0f;
};

}  // namespace km
