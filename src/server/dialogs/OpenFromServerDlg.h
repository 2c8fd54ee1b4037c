#pragma once
// Picks a server document to open from the documents the server offers the
// configured user; its list's popup renames or removes a document.

#include <QDialog>

#include "platform/Guid.h"

class QAction;
class QMenu;

namespace km {

class ListBoxEx;

class OpenFromServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit OpenFromServerDlg(QWidget* parent = nullptr);

    // Fills the list first; Rejected when the user gave up on the server.
    int exec() override;
    // False when the list call failed and the settings dialog was left.
    bool FillDocumentList();

    // Valid after OK.
    QString GetSelectedName() const { return chosenName_; }
    Guid GetSelectedGuid() const { return chosenGuid_; }

    ListBoxEx* DocumentList() const { return list_; }
    QAction* RenameCommand() const { return rename_; }
    QAction* RemoveCommand() const { return remove_; }

signals:
    // A document was renamed on the server from the list's popup.
    void DocumentRenamed(const km::Guid& id, const QString& newName);

public slots:
    void OnOkClicked();
    void OnRename();
    void OnRemoveFromServer();

private:
    bool TakeSelection(Guid& id, QString& name) const;

    ListBoxEx* list_;
    QMenu* menu_;
    QAction* rename_;
    QAction* remove_;
    Guid chosenGuid_;
    QString chosenName_;
};

}  // namespace km
