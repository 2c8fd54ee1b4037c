#pragma once
// Asks for the name under which the open project is stored on the server
// as a new document; refuses a name the user already sees there.

#include <QDialog>
#include <QSet>

class QLineEdit;

namespace km {

class ServerSaveNewDlg : public QDialog {
    Q_OBJECT
public:
    explicit ServerSaveNewDlg(QWidget* parent = nullptr);

    // Reads the server's names first; Rejected when that was given up.
    int exec() override;
    // The trimmed name; valid after OK.
    QString GetEnteredText() const { return entered_; }
    QLineEdit* NameEdit() const { return edit_; }

public slots:
    void OnOkClicked();

private:
    QLineEdit* edit_;
    QString entered_;
    QSet<QString> names_;
};

}  // namespace km
