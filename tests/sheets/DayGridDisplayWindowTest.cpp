// Looking at a time grid changes nothing: a project whose day records hold
// more than the grid shows (a total of 0.3333, a cleared day of a change
// request with a to-do other than the one it implies) opens already as the
// grids show it and unmodified, and a step applied before a grid is shown
// is still undone afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest/QTest>

#include <string>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/CommandRouter.h"

namespace km::test {
namespace {

// Both open on the project node; an iteration opens on its Stories tab.
const char* const kFixtures[] = {"precise-days-xp.kstt", "precise-days-scrum.kstt"};

class DayGridDisplayWindowTest : public ::testing::TestWithParam<const char*>, public AppWindowFixture {
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }

    Project& GetProject() const { return Document().GetProject(); }
    Iteration& GetIteration() const { return *GetProject().iterations[0]; }
    Story& GetStory() const { return *GetIteration().stories[0]; }
    Task& GetTask() const { return *GetStory().tasks[0]; }
    bool IsXP() const { return std::string(GetParam()).find("-xp") != std::string::npos; }

    void Select(ModelObject& object) {
        Tree().SelectNode(Tree().NodeOf(&object));
        Idle();
        ASSERT_NE(Sheet(), nullptr);
    }
    void Apply() {
        Sheet()->UpdateNow();
        Sheet()->PressApply();
        Idle();
    }
    void Undo() {
        ASSERT_TRUE(app->Router().Execute(cmd::Undo));
        Idle();
    }
    // Everything the user was told: after an undo nothing, above all not
    // that the step cannot be undone (in whatever language the test runs).
    std::string Messages() const {
        std::string all;
        for (size_t i = 0; i < prompt->shown.size(); ++i)
            all += prompt->Text(i) + "\n";
        return all;
    }
};

TEST_P(DayGridDisplayWindowTest, OpensAsTheGridsShowItAndUnmodified) {
    EXPECT_FALSE(Document().IsModified());
    if (IsXP()) {
        EXPECT_EQ(GetTask().days[0].done, 0.333f);
        EXPECT_EQ(GetTask().days[2].done, 2.5f);
    } else {
        // Day 1 lies before the change date: nothing done, all still to do.
        EXPECT_EQ(GetTask().days[0], (TaskDayRecord{0, 0, 6}));
        EXPECT_EQ(GetTask().days[2], (TaskDayRecord{0, 2, 4}));
    }
    const std::vector<TaskDayRecord> opened = GetTask().days;

    Select(GetIteration());
    Select(GetStory());
    auto* sheet = dynamic_cast<StoryPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->ChangePage(1));
    Idle();
    EXPECT_EQ(GetTask().days, opened);
    EXPECT_FALSE(Document().IsModified());
    EXPECT_TRUE(GetProject().undoHistory->undoStack.empty());
}

TEST_P(DayGridDisplayWindowTest, AStoryRenameIsUndoneAfterItsTasksTabWasShown) {
    Select(GetStory());
    auto* sheet = dynamic_cast<StoryPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->General()->NameEdit()->setText(QStringLiteral("Sign in"));
    Apply();
    ASSERT_EQ(GetStory().name, "Sign in");
    ASSERT_TRUE(sheet->ChangePage(1));
    Idle();

    Undo();
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(GetStory().name, "Login");
    EXPECT_TRUE(GetProject().undoHistory->undoStack.empty());
    EXPECT_EQ(GetProject().undoHistory->redoStack.size(), 1u);
}

TEST_P(DayGridDisplayWindowTest, AProjectRenameIsUndoneAfterTheIterationsGridWasShown) {
    auto* sheet = dynamic_cast<ProjectPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->GeneralPage()->NameEdit()->setText(QStringLiteral("Renamed"));
    Apply();
    ASSERT_EQ(GetProject().name, "Renamed");
    Select(GetIteration());
    auto* iterationSheet = dynamic_cast<IterationPropSheet*>(Sheet());
    ASSERT_NE(iterationSheet, nullptr);
    EXPECT_EQ(iterationSheet->ActivePageIndex(), IterationPropSheet::Stories);

    Undo();
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(GetProject().name, "Precise days");
    EXPECT_EQ(GetProject().undoHistory->redoStack.size(), 1u);
}

// The change request's days before its date are emptied by the apply
// itself, so the grid shown after it has nothing left to write.
TEST_P(DayGridDisplayWindowTest, ATaskMadeAChangeRequestIsUndoneAfterItsGridShowsTheChange) {
    auto review = [this]() -> Task& { return *GetStory().tasks[1]; };
    const std::vector<TaskDayRecord> before = review().days;
    Select(review());
    auto* sheet = dynamic_cast<TaskPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->GeneralPage()->ChangeRequestBox()->setChecked(true);
    sheet->GeneralPage()->ChangeDatePicker()->setDate(QDate(2026, 3, 4));
    Apply();
    ASSERT_TRUE(review().change);
    if (IsXP())
        EXPECT_EQ(review().days[0].done, 0.0f);
    else
        EXPECT_EQ(review().days[0], (TaskDayRecord{0, 0, 4}));
    EXPECT_EQ(review().days[3], before[3]);

    Undo();
    EXPECT_EQ(Messages(), "");
    EXPECT_FALSE(review().change);
    EXPECT_EQ(review().days, before);
}

INSTANTIATE_TEST_SUITE_P(XPAndScrum, DayGridDisplayWindowTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             return std::string(info.param).find("-xp") != std::string::npos ? "XP" : "Scrum";
                         });

}  // namespace
}  // namespace km::test
