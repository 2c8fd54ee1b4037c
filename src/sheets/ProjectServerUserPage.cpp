/*
 * Edits the list of server logins that share the project. The list widget holds the pending state:
 * LoadControls copies project_->user into it, Add and Remove change only the widget, IsModified
 * compares the widget with the project as sets, and SaveControls merges it back. New logins come
 * from a replaceable question function, which by default is the server's add-user dialog. Changes
 * to the list and to its selection schedule a sheet update, so the Remove button's enabled state
 * follows the selection.
 */
#include "sheets/ProjectServerUserPage.h"

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "server/dialogs/ServerUserAddDlg.h"
#include "sheets/BaseSheet.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace km {
namespace {

constexpr const char* kContext = "ProjectServerUsers";

// Exact, case-sensitive comparison of whole logins.
bool Contains(const std::vector<std::string>& list, const std::string& login) {
    return std::find(list.begin(), list.end(), login) != list.end();
}

}  // namespace

namespace {

// The server's own dialog, which admits only a registered login.
std::optional<QString> AskThroughAddUserDialog(QWidget* parent) {
    ServerUserAddDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetEnteredText();
}

}  // namespace

// A function-local static: one per process and shared by every page, so assigning through the
// returned reference changes the question for all later additions.
ProjectServerUserPage::LoginQuestion& ProjectServerUserPage::AskServerLogin() {
    static LoginQuestion question = AskThroughAddUserDialog;
    return question;
}

ProjectServerUserPage::ProjectServerUserPage(KestrelmondeDoc*, Project* project)
    : BasePage(QString::fromStdU16String(Translator::Translate(kContext, "Server Project Users")), nullptr),
      project_(project) {}

void ProjectServerUserPage::OnInitDialog() {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list1051"));
    // The list shows the logins sorted, not in the project's order, which is why IsModified and
    // SaveControls compare by membership and not by position.
    list_->setSortingEnabled(true);
    add_ = new QPushButton(QString::fromStdU16String(Translator::Translate(kContext, "Add User...")), this);
    remove_ =
        new QPushButton(QString::fromStdU16String(Translator::Translate(kContext, "Remove User")), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &ProjectServerUserPage::OnAddUser);
    connect(remove_, &QPushButton::clicked, this, &ProjectServerUserPage::OnRemoveUser);
    // A selection change schedules an update so that UpdatePageControls can enable or disable
    // Remove.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (Sheet())
            Sheet()->ScheduleUpdate();
    });
    BasePage::OnInitDialog();
}

std::vector<std::string> ProjectServerUserPage::ListedLogins() const {
    std::vector<std::string> logins;
    // Before OnInitDialog there is no list, and the result is empty.
    for (int i = 0; list_ && i < list_->count(); ++i)
        logins.push_back(list_->item(i)->text().toStdString());
    return logins;
}

void ProjectServerUserPage::LoadControls() {
    if (!list_)
        return;
    list_->clear();
    for (const std::string& login : project_->user)
        list_->addItem(QString::fromStdString(login));
}

bool ProjectServerUserPage::IsModified() const {
    if (!list_)
        return false;
    // Sizes first, then membership: the project {a, b} and the list {b, a} count as unchanged,
    // while the list {a} counts as changed.
    const std::vector<std::string> listed = ListedLogins();
    if (listed.size() != project_->user.size())
        return true;
    return std::any_of(listed.begin(), listed.end(),
                       [this](const std::string& login) { return !Contains(project_->user, login); });
}

void ProjectServerUserPage::SaveControls() {
    if (!list_)
        return;
    const std::vector<std::string> listed = ListedLogins();
    // Logins missing from the project are appended in list order, and then the unlisted ones are
    // erased. Example: project {a, b} and list {b, c} become {a, b, c}, then {b, c}. A login
    // listed twice is appended once, because each push is seen by the next check.
    for (const std::string& login : listed) {
        if (!Contains(project_->user, login))
            project_->user.push_back(login);
    }
    std::erase_if(project_->user, [&](const std::string& login) { return !Contains(listed, login); });
}

void ProjectServerUserPage::UpdatePageControls() {
    // remove_ exists only after OnInitDialog, which also created list_.
    if (remove_)
        remove_->setEnabled(!list_->selectedItems().isEmpty());
}

void ProjectServerUserPage::OnAddUser() {
    const LoginQuestion& ask = AskServerLogin();
    // An empty question function counts as a cancel.
    const std::optional<QString> login = ask ? ask(this) : std::nullopt;
    if (!login)
        return;
    // Against the project's users, not the list: an unapplied addition
    // can be added again and is stored once.
    if (Contains(project_->user, login->toStdString())) {
        ShowMessage(
            FormatTranslatedMessage("MessageBox", "User '%1%' is already added.", login->toStdU16String()));
        return;
    }
    // Only the widget changes here; the project gets the login when the sheet is applied.
    list_->addItem(*login);
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

void ProjectServerUserPage::OnRemoveUser() {
    QListWidgetItem* selected = list_ ? list_->currentItem() : nullptr;
    // The current item is required to be selected as well, because an item stays current after its
    // selection is cleared.
    if (!selected || !selected->isSelected()) {
        ShowMessage(Translator::Translate("MessageBox", "Please select a user you want to remove."));
        return;
    }
    const std::u16string question =
        FormatTranslatedMessage("MessageBox", "Are you sure you want to remove user '%1%' from this project?",
                                selected->text().toStdU16String());
    if (ShowMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    // takeItem removes the item from the list without freeing it, so it is deleted here.
    delete list_->takeItem(list_->row(selected));
    if (Sheet())
        Sheet()->ScheduleUpdate();
}

}  // namespace km
