#pragma once
// Renames a server document. Cancel is the default button: Enter never
// renames, only the Rename button does.

#include <QDialog>
#include <QSet>

#include "platform/Guid.h"

class QLineEdit;
class QPushButton;

namespace km {

class RenameServerDocumentDlg : public QDialog {
    Q_OBJECT
public:
    RenameServerDocumentDlg(const Guid& id, const QString& oldName, QWidget* parent = nullptr);

    int exec() override;
    QLineEdit* OldNameEdit() const { return old_; }
    QLineEdit* NewNameEdit() const { return new_; }
    QPushButton* RenameButton() const { return rename_; }

public slots:
    void OnRenameClicked();

private:
    QLineEdit* old_;
    QLineEdit* new_;
    QPushButton* rename_;
    Guid id_;
    QString oldName_;
    QSet<QString> names_;
};

}  // namespace km
