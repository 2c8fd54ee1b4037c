// Registering a user and changing a password against the loopback service.
#include <QLineEdit>

#include "DialogFixture.h"
#include "server/dialogs/ChangeServerPasswordDlg.h"
#include "server/dialogs/RegisterNewUser.h"

namespace km::test {
namespace {

using AccountDialogsTest = DialogFixture;

// A final domain label of one or five letters, no dot in the domain, a space, or an empty local
// part each fail; plus, percent and hyphen pass, and letter case is ignored.
TEST(EmailPattern, MatchesAsTheRegistrationExpects) {
    const std::pair<const char*, bool> cases[] = {
        {"carl@example.org", true},    {"Carl.C@EXAMPLE.ORG", true},  {"a+b%c@x-y.info", true},
        {"carl@example", false},       {"carl@example.abcde", false}, {"carl@example.o", false},
        {"carl example@x.org", false}, {"@example.org", false},
    };
    for (const auto& [address, plausible] : cases)
        EXPECT_EQ(RegisterNewUser::IsPlausibleEmail(QString::fromLatin1(address)), plausible) << address;
}

// Checks run login, then email, then the plausibility question; every attempt before the Yes
// answer stays local, with no registration call and the dialog still open.
TEST_F(AccountDialogsTest, RegistrationChecksEntriesAndAsksAboutAnOddAddress) {
    RegisterNewUser dialog;
    dialog.LoginEdit()->setText("   ");
    dialog.OnOkClicked();
    dialog.LoginEdit()->setText(" carl ");
    dialog.OnOkClicked();
    dialog.EmailEdit()->setText(" carl@example ");
    // Answering No to the doubtful address leaves the dialog open without contacting the server.
    prompt.Answer(PromptAnswer::No);
    dialog.OnOkClicked();
    EXPECT_EQ(Calls("RegisterNewUserV2"), 0);
    EXPECT_EQ(dialog.result(), 0);

    prompt.Answer(PromptAnswer::Yes);
    dialog.NameEdit()->setText(" Carl ");
    dialog.OnOkClicked();
    // The question appears twice, once for each attempt with the odd address, and the final notice
    // shows login and email trimmed.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  "Please enter login for new user.",
                  "Please enter email address.",
                  "Are you sure email address is valid?\nUser password will be sent to this address.",
                  "Are you sure email address is valid?\nUser password will be sent to this address.",
                  "User 'carl' has been registered on Kestrelmonde server.\nUser password has been emailed "
                  "to 'carl@example'.",
              }));
    EXPECT_EQ(prompt.shown.back().icon, PromptIcon::Information);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::string body = server.Requests().back().body;
    EXPECT_NE(body.find("<email>carl@example</email>"), std::string::npos) << body;
    // The name goes out with its spaces kept, unlike login and email.
    EXPECT_NE(body.find("<name> Carl </name>"), std::string::npos) << body;
}

// "anna" is registered in the fixture's SetUp, so the server refuses; the dialog stays open with
// the entry untouched for correction.
TEST_F(AccountDialogsTest, RegistrationOfATakenLoginKeepsTheDialogOpen) {
    RegisterNewUser dialog;
    dialog.LoginEdit()->setText("anna");
    dialog.EmailEdit()->setText("anna@example.org");
    dialog.OnOkClicked();
    EXPECT_EQ(Texts(), std::vector<std::string>{"User with this login already exists."});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.LoginEdit()->text(), "anna");
}

// Each row breaks the first rule it reaches, so the messages show the order of checks. For example
// " five " is six characters but the repeat "five" matches it, so the entry is trimmed to four
// before matching and counting.
TEST_F(AccountDialogsTest, PasswordChangeChecksInOrder) {
    struct Case {
        const char *login, *oldPassword, *newPassword, *repeat, *message;
    };
    const Case cases[] = {
        {" ", "a", "b", "c", "Please enter user login."},
        {"anna", "  ", "b", "c", "Please enter the old (current) password."},
        {"anna", "a", "", "c", "Please enter the new password."},
        {"anna", "a", "b", " ", "Please re-enter the new password."},
        {"anna", "samesame", "samesame", "other1", "New password should not be equal to old password."},
        {"anna", "a", "longer1", "longer2", "New passwords do not match."},
        {"anna", "a", " five ", "five", "New password must contain at least 6 characters."},
        {"annabel", "a", "annabel", "annabel", "New password should not be equal to login name."},
    };
    ChangeServerPasswordDlg dialog;
    // The login field starts from the login stored in the options by SetUp.
    EXPECT_EQ(dialog.LoginEdit()->text(), "anna");  // the configured login
    for (const Case& c : cases) {
        prompt.shown.clear();
        dialog.LoginEdit()->setText(c.login);
        dialog.OldPasswordEdit()->setText(c.oldPassword);
        dialog.NewPasswordEdit()->setText(c.newPassword);
        dialog.RepeatEdit()->setText(c.repeat);
        dialog.OnOkClicked();
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.message;
    }
    // None of these local refusals reached the server.
    EXPECT_EQ(Calls("ChangeUserPassword"), 0);
    EXPECT_EQ(dialog.result(), 0);
}

// "Anna" is only four characters, so the length rule refuses it before any comparison with the
// login matters.
TEST_F(AccountDialogsTest, PasswordChangeReachesTheServerAndHandsBackTrimmedEntries) {
    ChangeServerPasswordDlg dialog;
    dialog.LoginEdit()->setText(" anna ");
    dialog.OldPasswordEdit()->setText("wrong1");
    dialog.NewPasswordEdit()->setText("Anna");  // equal to the login only in another case
    dialog.RepeatEdit()->setText("Anna");
    dialog.OnOkClicked();
    EXPECT_EQ(Texts(), std::vector<std::string>{"New password must contain at least 6 characters."});

    prompt.shown.clear();
    dialog.NewPasswordEdit()->setText(" ANNA12 ");
    dialog.RepeatEdit()->setText("ANNA12");
    dialog.OnOkClicked();
    // With local checks passed, the wrong old password comes back as the server's refusal, shown
    // as given.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Incorrect password"});
    EXPECT_EQ(dialog.result(), 0);

    prompt.shown.clear();
    dialog.OldPasswordEdit()->setText("secret1");
    dialog.OnOkClicked();
    EXPECT_EQ(Texts(), std::vector<std::string>{"User password has been changed successfully."});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetLogin(), "anna");
    EXPECT_EQ(dialog.GetNewPassword(), "ANNA12");
    options.SetUserPassword("ANNA12", false);
    std::vector<ProjectHeader> headers;
    // Listing projects with the new password stored succeeds, showing the server now holds it.
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultOk);
}

}  // namespace
}  // namespace km::test
