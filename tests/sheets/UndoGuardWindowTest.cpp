// The window's commands run the undo guard: when the model was changed
// outside a step, the next command that shows, applies, undoes or saves
// reports it by name.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/undo/UndoGuard.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/CommandRouter.h"

namespace km::test {

namespace {

class UndoGuardWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override {
        // SetUndoGuardReport returns the handler it replaces, and TearDown puts that handler back
        // only after Stop.
        before = SetUndoGuardReport([this](const std::string& message) { reports.push_back(message); });
        Start("timegrid-xp.kstt");
    }
    void TearDown() override {
        Stop();
        SetUndoGuardReport(before);
    }

    // The first story of the first iteration in the loaded file.
    Story& Login() const { return *Document().GetProject().iterations[0]->stories[0]; }
    StoryPropSheet* StorySheet() const {
        return dynamic_cast<StoryPropSheet*>(ViewOf(Document())->GetSheet());
    }

    UndoGuardReport before;
    std::vector<std::string> reports;
};

struct GuardedCommand {
    // Checked as a prefix of the first report, not the whole text.
    const char* named;  // how the report names it
    std::function<void()> run;
};

}  // namespace

TEST_F(UndoGuardWindowTest, TheCommandAfterAChangeOutsideAStepIsNamed) {
    // Each entry pairs the expected report prefix with a command that shows, saves or applies
    // after the model was changed outside a step.
    const std::vector<GuardedCommand> commands = {
        {"After Showing the page 'Tasks'", [this] { StorySheet()->ChangePage(1); }},
        {"After Showing the sheet of the iteration 'Iteration 1'",
         [this] { Tree().SelectNode(Tree().NodeOf(Document().GetProject().iterations[0].get())); }},
        {"After Save", [this] { app->Router().Execute(cmd::FileSave); }},
        {"After the commands before Apply on page 0 of the story 'S-1'",
         [this] {
             // Renaming and updating first gives the sheet an edit, so the Apply click has changes
             // to apply.
             StorySheet()->General()->NameEdit()->setText(QStringLiteral("Sign-in"));
             StorySheet()->UpdateNow();
             StorySheet()->ApplyButton()->click();
         }},
    };
    int renames = 0;
    for (const GuardedCommand& command : commands) {
        SCOPED_TRACE(command.named);
        reports.clear();
        // Each round reselects the story and returns to page 0, so every command starts from the
        // same sheet.
        Tree().SelectNode(Tree().NodeOf(&Login()));
        Idle();
        ASSERT_NE(StorySheet(), nullptr);
        ASSERT_TRUE(StorySheet()->ChangePage(0));
        // A new name each round ("Login 1", "Login 2", ...) makes each apply a real change and
        // yields exactly one undo step, checked below.
        StorySheet()->General()->NameEdit()->setText(QStringLiteral("Login %1").arg(++renames));
        StorySheet()->UpdateNow();
        StorySheet()->ApplyButton()->click();
        Idle();
        ASSERT_TRUE(prompt->shown.empty()) << prompt->Text(0);
        ASSERT_EQ(Document().GetProject().undoHistory->undoStack.size(), 1u);
        EXPECT_TRUE(reports.empty()) << reports.front();

        // As a display that wrote what it showed would.
        Login().tasks[0]->estimation += 0.5f;
        // The estimate was changed directly, outside any undo step, so this command's guard has
        // something to report.
        command.run();
        ASSERT_FALSE(reports.empty());
        // rfind with position 0 matches only at the start, which makes this a prefix test.
        EXPECT_EQ(reports[0].rfind(command.named, 0), 0u) << reports[0];
        // Both stacks are cleared so that the next round again expects exactly one step.
        Document().GetProject().undoHistory->ClearUndo();
        Document().GetProject().undoHistory->ClearRedo();
        Idle();
    }
}

}  // namespace km::test
