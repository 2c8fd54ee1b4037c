#pragma once
// Announces that a newer version is published, with a link to the
// product's home page.

#include <QDialog>

class QLabel;

namespace km {

class NewVersionAvailableDlg : public QDialog {
    Q_OBJECT
public:
    explicit NewVersionAvailableDlg(QWidget* parent = nullptr);

private:
    QLabel* link_;
};

}  // namespace km
