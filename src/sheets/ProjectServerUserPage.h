#pragma once
// The logins that share the project on the server. Additions and removals
// wait in the list until the sheet is applied; a login is added only after
// the server confirmed that it is registered.

#include "sheets/BasePage.h"

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace km {

class Project;

class ProjectServerUserPage : public BasePage {
    Q_OBJECT
public:
    // Asks for a login that the server knows (nullopt: nothing to add).
    using LoginQuestion = std::function<std::optional<QString>(QWidget* parent)>;
    // The question the page asks: the server's add-user dialog unless a
    // caller installs another.
    static LoginQuestion& AskServerLogin();

    ProjectServerUserPage(KestrelmondeDoc* document, Project* project);

    bool IsModified() const override;
    void LoadControls() override;
    void SaveControls() override;
    void UpdatePageControls() override;

    void OnAddUser();
    void OnRemoveUser();

    QListWidget* List() const { return list_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }

protected:
    void OnInitDialog() override;

private:
    std::vector<std::string> ListedLogins() const;

    Project* project_;
    QListWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace km
