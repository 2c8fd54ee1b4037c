// Save as, rename and add user: names checked against the server's.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogFixture.h"
#include "server/dialogs/RenameServerDocumentDlg.h"
#include "server/dialogs/ServerSaveNewDlg.h"
#include "server/dialogs/ServerUserAddDlg.h"

namespace km::test {
namespace {

using NamingDialogsTest = DialogFixture;

// Bert's document is not shared with anna, so its name is free for her; a blank name and a
// differently cased, padded copy of her own are refused, and the third name is accepted trimmed.
TEST_F(NamingDialogsTest, SaveAsRefusesEmptyAndTakenNamesInAnyCase) {
    Store("Apollo Plan");
    Store("Other's", "bert");  // not shared with anna: not in her list
    ServerSaveNewDlg dialog;
    ModalDriver driver;
    std::vector<std::string> seen;
    // Runs once the dialog is shown modally, driving it from inside exec.
    driver.Then([&](QWidget*) {
        for (const char* name : {"  ", " apollo PLAN ", " Other's "}) {
            dialog.NameEdit()->setText(name);
            dialog.OnOkClicked();
        }
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Please enter document name.",
                                        "Document with this name already exists. Please enter new name."}));
    EXPECT_EQ(dialog.GetEnteredText(), "Other's");
}

// With the server stopped the dialog opens the settings dialog; rejecting that one modal ends the
// save as Rejected.
TEST_F(NamingDialogsTest, SaveAsGivesUpWithTheSettingsDialog) {
    server.Stop();
    ServerSaveNewDlg dialog;
    ModalDriver driver;
    driver.Then(ModalDriver::Reject());  // the settings dialog
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.Ran(), 1);
}

// Its own name in another case is refused as taken, and Return in the new-name field closes the
// dialog as Rejected without any rename request.
TEST_F(NamingDialogsTest, RenameRefusesTheOwnNameAndEnterNeverRenames) {
    const Guid id = Store("Apollo");
    RenameServerDocumentDlg dialog(id, "Apollo");
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        EXPECT_EQ(dialog.OldNameEdit()->text(), "Apollo");
        EXPECT_TRUE(dialog.OldNameEdit()->isReadOnly());
        dialog.NewNameEdit()->setText("APOLLO");
        dialog.RenameButton()->click();
        dialog.NewNameEdit()->setText("Gemini");
        QTest::keyClick(dialog.NewNameEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Document with this name already exists. Please enter new name."});
    EXPECT_EQ(Calls("RenameProject"), 0);
    // The stored title is unchanged.
    EXPECT_EQ(service.Documents().begin()->second.title, "Apollo");
}

// The padded name reaches the server trimmed.
TEST_F(NamingDialogsTest, RenameSendsTheTrimmedName) {
    const Guid id = Store("Apollo");
    RenameServerDocumentDlg dialog(id, "Apollo");
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        dialog.NewNameEdit()->setText("  Gemini ");
        dialog.RenameButton()->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(service.Documents().at(GuidToString(id)).title, "Gemini");
}

// A blank login goes to the server untrimmed and gets the server's not-registered message, while
// an empty one is refused locally; prompt.Text(1) is that second message.
TEST_F(NamingDialogsTest, AddUserAcceptsOnlyRegisteredLogins) {
    const std::pair<const char*, int> cases[] = {{"bert", QDialog::Accepted}, {" ", QDialog::Rejected}};
    for (const auto& [login, result] : cases) {
        ServerUserAddDlg dialog;
        dialog.LoginEdit()->setText(login);
        dialog.OnOkClicked();
        EXPECT_EQ(dialog.result(), result) << login;
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{"User ' ' is not registered on server."});  // sent as typed
    ServerUserAddDlg dialog;
    dialog.OnOkClicked();
    EXPECT_EQ(prompt.Text(1), "Please enter user login.");
    EXPECT_EQ(dialog.result(), 0);
}

// With the server stopped, cancelling the settings dialog also closes the add-user dialog as
// Rejected.
TEST_F(NamingDialogsTest, AddUserClosesWhenTheSettingsAreCancelled) {
    server.Stop();
    ServerUserAddDlg dialog;
    dialog.LoginEdit()->setText("bert");
    ModalDriver driver;
    driver.Then(ModalDriver::Reject());
    dialog.OnOkClicked();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(driver.Ran(), 1);
}

}  // namespace
}  // namespace km::test
