// The budget password dialogs and the lock built on them: setting,
// changing, giving and removing the password, with every message.
#include "core/TextEncryption.h"
#include "model/ModelTestTools.h"
#include "platform/ScriptedPrompt.h"
#include "shell/dialogs/BudgetPassword.h"
#include "shell/dialogs/ChangePasswordDlg.h"
#include "shell/dialogs/SetPasswordDlg.h"
#include "support/ModalDialogDriver.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::ModalDialogDriver;
using test::ProjectWithIteration;

// These are the object names of the dialogs' line edits. kPassword takes the new or given
// password, kRepeat takes its repetition, and kOld takes the current password.
const QString kPassword = QStringLiteral("edit1029");
const QString kRepeat = QStringLiteral("edit1024");
const QString kOld = QStringLiteral("edit1030");

// Each test starts with a project that has Ann at a rate of 12.5 and exactly one undo entry from
// Edit. That entry lets the tests see whether a password operation clears the undo history.
struct Lock : ProjectWithIteration {
    ResourcePtr ann;
    ScriptedPrompt prompt;
    ModalDialogDriver dialogs;
    Lock() : ProjectWithIteration(ProjectTypeXP, 3, 1) {
        ann = iteration->resources->AddResource("Ann", 1, 12.5f);
        Edit("Renamed");
    }
    // Taking the snapshot before the change and recording it afterwards leaves one entry on the
    // undo stack for each call.
    void Edit(const char* name) {
        project->undoHistory->TakeIterationSnapshot(*iteration);
        iteration->name = name;
        project->undoHistory->RecordIterationChange(*iteration, 0, false, true, 0, iteration->id);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < prompt.shown.size(); ++i)
            texts.push_back(prompt.Text(i));
        return texts;
    }
};

using Messages = std::vector<std::string>;

// The answers are queued in order. First, three characters fail the length check. Next, "abcd" and
// "abce" fail the repetition check. Last, 40 and 32 x's both end up as 32 x's, because the edits
// allow 32 characters, so they match. Ann's rate is then enciphered with that password and starts
// with "12.500000;". The undo and redo history is cleared.
TEST(SetPassword, LengthAndRepetitionAreCheckedBeforeTheRatesAreEnciphered) {
    Lock lock;
    lock.dialogs.Ok({{kPassword, "abc"}, {kRepeat, "abc"}});
    lock.dialogs.Ok({{kPassword, "abcd"}, {kRepeat, "abce"}});
    lock.dialogs.Ok({{kPassword, QString(40, 'x')}, {kRepeat, QString(32, 'x')}});
    ASSERT_TRUE(SetOrChangeBudgetPassword(*lock.project, nullptr));

    EXPECT_EQ(lock.Messages(), (Messages{"Password length should not be less than 4 characters",
                                         "Please provide the same string in both input fields"}));
    EXPECT_EQ(lock.dialogs.titles.front(), "Set Password");
    const std::u16string password(32, u'x');
    EXPECT_EQ(lock.project->password, password);
    EXPECT_EQ(lock.project->passwordHash, Project::PasswordHash(password));
    ASSERT_FALSE(lock.ann->encryptedRate.empty());
    EXPECT_EQ(DecryptString(lock.ann->encryptedRate, std::string(32, 'x')).substr(0, 10), "12.500000;");
    EXPECT_TRUE(lock.project->undoHistory->undoStack.empty());
    EXPECT_TRUE(lock.project->undoHistory->redoStack.empty());
}

// Cancel returns false and leaves no password, no enciphered rate and the one undo entry.
TEST(SetPassword, CancelChangesNothing) {
    Lock lock;
    lock.dialogs.Cancel();
    EXPECT_FALSE(SetOrChangeBudgetPassword(*lock.project, nullptr));
    EXPECT_FALSE(lock.project->HasPassword());
    EXPECT_TRUE(lock.ann->encryptedRate.empty());
    EXPECT_EQ(lock.project->undoHistory->undoStack.size(), 1u);
}

// Clearing the password and zeroing the rate makes the project look reopened with the password not
// yet given. The answers then go through the checks in order: too short, different repetition,
// same as the old one, and wrong old password. After that, the old password alone is enough,
// because the other fields still hold "second". The rate is deciphered back to 12.5 and enciphered
// again under "second".
TEST(ChangePassword, ChecksInTheirOrderAndAsksAgainAfterAWrongOldPassword) {
    Lock lock;
    ApplyBudgetPassword(*lock.project, u"first");
    lock.project->password.clear();  // a later run: not given yet
    lock.ann->rate = 0.0f;

    lock.dialogs.Ok({{kOld, "first"}, {kPassword, "abc"}, {kRepeat, "abc"}});
    // Different repetition is named before the equal-to-old check.
    lock.dialogs.Ok({{kPassword, "first"}, {kRepeat, "firsT"}});
    lock.dialogs.Ok({{kRepeat, "first"}});
    lock.dialogs.Ok({{kOld, "wrong"}, {kPassword, "second"}, {kRepeat, "second"}});
    lock.dialogs.Ok({{kOld, "first"}});
    ASSERT_TRUE(SetOrChangeBudgetPassword(*lock.project, nullptr));

    EXPECT_EQ(lock.Messages(),
              (Messages{"Password length should not be less than 4 characters",
                        "Please provide the same string in both input fields",
                        "New password should not be the same as the old one", "Wrong password"}));
    EXPECT_EQ(lock.dialogs.titles.back(), "Change Password");
    // The dialog came back with the texts typed before.
    EXPECT_EQ(lock.dialogs.seen.back().at(kPassword), "second");
    EXPECT_EQ(lock.project->password, u"second");
    EXPECT_FLOAT_EQ(lock.ann->rate, 12.5f);
    EXPECT_EQ(DecryptString(lock.ann->encryptedRate, "second").substr(0, 9), "12.500000");
    EXPECT_TRUE(lock.project->undoHistory->undoStack.empty());
}

// Each wrong old password brings the dialog back, and Cancel then returns false and keeps the hash
// of "first".
TEST(ChangePassword, WrongOldPasswordUntilCancelKeepsTheOldOne) {
    Lock lock;
    ApplyBudgetPassword(*lock.project, u"first");
    lock.dialogs.Ok({{kOld, "nope"}, {kPassword, "second"}, {kRepeat, "second"}});
    lock.dialogs.Ok({{kOld, "still"}});
    lock.dialogs.Cancel();
    EXPECT_FALSE(SetOrChangeBudgetPassword(*lock.project, nullptr));
    EXPECT_EQ(lock.Messages(), (Messages{"Wrong password", "Wrong password"}));
    EXPECT_EQ(lock.project->passwordHash, Project::PasswordHash(u"first"));
}

// A wrong password returns false and leaves the protection in place. The right one removes the
// enciphered rate but keeps the undo entry made by the Edit that followed the password.
TEST(RemovePassword, WrongThenRightKeepsUndo) {
    Lock lock;
    ApplyBudgetPassword(*lock.project, u"first");
    lock.Edit("Again");

    lock.dialogs.Ok({{kPassword, "firsT"}});
    EXPECT_FALSE(RemoveBudgetPassword(*lock.project, nullptr));
    EXPECT_TRUE(lock.project->HasPassword());
    lock.dialogs.Ok({{kPassword, "first"}});
    EXPECT_TRUE(RemoveBudgetPassword(*lock.project, nullptr));
    EXPECT_EQ(lock.Messages(),
              (Messages{"Wrong password", "Password protection from budget information was removed!"}));
    EXPECT_EQ(lock.dialogs.titles.back(), "Password Check");
    EXPECT_FALSE(lock.project->HasPassword());
    EXPECT_TRUE(lock.ann->encryptedRate.empty());
    EXPECT_EQ(lock.project->undoHistory->undoStack.size(), 1u);
}

// UnlockBudget shows no dialog when there is no password, or when it is already known. Later, an
// empty password gives "Wrong password", and Cancel returns false without a message. The right
// password restores the rate, and the call after that asks nothing, so 3 dialogs are shown in all.
TEST(UnlockBudget, AsksOnlyUntilTheRightPasswordWasGiven) {
    Lock lock;
    EXPECT_TRUE(UnlockBudget(*lock.project, nullptr));  // no password: open
    ApplyBudgetPassword(*lock.project, u"first");
    EXPECT_TRUE(UnlockBudget(*lock.project, nullptr));  // given when set
    EXPECT_EQ(lock.dialogs.titles.size(), 0u);

    lock.project->password.clear();
    lock.ann->rate = 0.0f;
    lock.dialogs.Ok({{kPassword, ""}});
    EXPECT_FALSE(UnlockBudget(*lock.project, nullptr));
    lock.dialogs.Cancel();
    EXPECT_FALSE(UnlockBudget(*lock.project, nullptr));
    lock.dialogs.Ok({{kPassword, "first"}});
    EXPECT_TRUE(UnlockBudget(*lock.project, nullptr));
    EXPECT_EQ(lock.Messages(), (Messages{"Wrong password"}));
    EXPECT_FLOAT_EQ(lock.ann->rate, 12.5f);
    EXPECT_TRUE(UnlockBudget(*lock.project, nullptr));
    EXPECT_EQ(lock.dialogs.titles.size(), 3u);
}

// Every line edit in both dialogs hides what is typed, and each new-password edit is capped at 32
// characters.
TEST(PasswordDialogs, EditsHideTheTextAndLimitItsLength) {
    SetPasswordDlg set;
    ChangePasswordDlg change;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&set, &change}) {
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << edit->objectName().toStdString();
    }
    EXPECT_EQ(set.findChild<QLineEdit*>(kPassword)->maxLength(), 32);
    EXPECT_EQ(set.findChild<QLineEdit*>(kRepeat)->maxLength(), 32);
    EXPECT_EQ(change.findChild<QLineEdit*>(kPassword)->maxLength(), 32);
}

}  // namespace
}  // namespace km
