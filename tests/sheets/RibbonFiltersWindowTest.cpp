// The ribbon's filters in the real main window, on the two editable task
// lists (an iteration's Stories tab and a story's Tasks tab) of a SCRUM and
// an XP project: each change shows at once what the filters say, never
// marks the page modified, and a save afterwards leaves every day record of
// the file as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "grid/IterationGrid.h"
#include "grid/StoryGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/StoryTaskPage.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/CommandIds.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"
#include "shell/ribbon/RibbonBar.h"

namespace km::test {
namespace {

// Which fixture, and which of its editable task lists.
struct FilterCase {
    const char* fixture;
    bool storySheet;  // the first story's Tasks tab, else the iteration's Stories tab
};

std::string CaseName(const ::testing::TestParamInfo<FilterCase>& info) {
    std::string name =
        QString::fromLatin1(info.param.fixture).section('.', 0, 0).section('-', 1).toStdString();
    return name + (info.param.storySheet ? "StoryTasks" : "IterationStories");
}

class RibbonFiltersWindowTest : public ::testing::TestWithParam<FilterCase>, public AppWindowFixture {
protected:
    void SetUp() override { Start(GetParam().fixture); }
    void TearDown() override { Stop(); }

    // Every day record of a project file, in the file's order.
    static std::vector<std::string> DayRecords(const QByteArray& content) {
        std::vector<std::string> records;
        static const QRegularExpression day(QStringLiteral("<day [^>]*/>"));
        auto matches = day.globalMatch(QString::fromUtf8(content));
        while (matches.hasNext())
            records.push_back(matches.next().captured(0).toStdString());
        return records;
    }

    Iteration& TheIteration() const { return *Document().GetProject().iterations[0]; }
    CGridCtrl* Grid() const {
        if (GetParam().storySheet) {
            auto* sheet = dynamic_cast<StoryPropSheet*>(Document().GetView()->GetSheet());
            return sheet && sheet->ActivePageIndex() == 1 ? sheet->Tasks()->Grid() : nullptr;
        }
        auto* sheet = dynamic_cast<IterationPropSheet*>(Document().GetView()->GetSheet());
        return sheet && sheet->ActivePageIndex() == IterationPropSheet::Stories ? sheet->StoryPage()->Grid()
                                                                                : nullptr;
    }
    int DayColumns() const { return Grid()->GetColumnCount() - IterationGrid::kFixedColumns; }
    QCheckBox& LastDayBox() const { return *Frame().GetRibbonBar()->FindCheckBox(cmd::LastDayOnly); }
    QComboBox& WorkTypes() const { return *Frame().GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter); }
    QComboBox& Statuses() const { return *Frame().GetRibbonBar()->FindComboBox(cmd::WorkStatusFilter); }

    // As the user picks an entry of a ribbon combo box.
    static void Choose(QComboBox& combo, const QString& text) {
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    // The labels of the task rows the grid shows (story rows excluded).
    std::set<std::string> ShownTasks() const {
        std::set<std::string> shown;
        CGridCtrl* grid = Grid();
        for (int r = IterationGrid::kFixedRows; r < grid->GetRowCount(); ++r) {
            const std::u16string label = grid->GetItemText(r, 0);
            if (!label.empty() &&
                std::all_of(label.begin(), label.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
                shown.insert(QString::fromStdU16String(grid->GetItemText(r, 1)).toStdString());
        }
        return shown;
    }
    std::set<std::string> ExpectedTasks(int32_t workType, int status) const {
        std::set<std::string> expected;
        const Iteration& iteration = TheIteration();
        for (size_t s = 0; s < iteration.stories.size(); ++s) {
            if (GetParam().storySheet && s != 0)
                continue;
            std::vector<TaskPtr> tasks;
            iteration.stories[s]->CollectTasks(tasks, workType, status);
            for (const TaskPtr& task : tasks)
                expected.insert(task->name);
        }
        return expected;
    }
    // The text of each task row's last day column, by task name.
    std::vector<std::pair<std::string, std::u16string>> LastDayTexts() const {
        std::vector<std::pair<std::string, std::u16string>> texts;
        CGridCtrl* grid = Grid();
        for (int r = 0; r < grid->GetRowCount(); ++r)
            texts.emplace_back(QString::fromStdU16String(grid->GetItemText(r, 1)).toStdString(),
                               grid->GetItemText(r, grid->GetColumnCount() - 1));
        return texts;
    }

    // The sheet is shown on its task list, unchanged, and nothing asked.
    void ExpectUntouched(const char* step) {
        SCOPED_TRACE(step);
        ASSERT_NE(Sheet(), nullptr);
        ASSERT_NE(Grid(), nullptr);
        Sheet()->UpdateNow();
        EXPECT_FALSE(Sheet()->IsActivePageModified());
        EXPECT_FALSE(Sheet()->ApplyButton()->isEnabled());
        EXPECT_EQ(Sheet()->ApplyButton()->text(), "Unchanged");
        EXPECT_TRUE(Frame().GetValidationText().empty())
            << QString::fromStdU16String(Frame().GetValidationText()).toStdString();
        EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
        EXPECT_FALSE(Document().IsModified());
        EXPECT_EQ(Document().GetProject().undoHistory->undoStack.size(), undoSteps);
        app->Router().UpdateAll();
        EXPECT_FALSE(app->Router().Action(cmd::FileSave)->isEnabled());
        // The sheet made again keeps the keyboard in the document window, so
        // the commands of its view, as the export, stay reachable.
        EXPECT_TRUE(app->Router().Action(cmd::ExportExcel)->isEnabled());
    }

    void ShowTaskList() {
        TreeView& tree = *Document().GetTreeView();
        ModelObject* object = GetParam().storySheet
                                  ? static_cast<ModelObject*>(TheIteration().stories[0].get())
                                  : static_cast<ModelObject*>(&TheIteration());
        tree.SelectNode(tree.NodeOf(object));
        Idle();
        ASSERT_NE(Sheet(), nullptr);
        ASSERT_TRUE(Sheet()->ChangePage(GetParam().storySheet ? 1 : IterationPropSheet::Stories));
        Idle();
        ASSERT_NE(Grid(), nullptr);
        Grid()->setFocus();  // the user last worked in the grid
        undoSteps = Document().GetProject().undoHistory->undoStack.size();
    }

    size_t undoSteps = 0;
};

TEST_P(RibbonFiltersWindowTest, FiltersShowAtOnceAndNeverTouchTheDayRecords) {
    ShowTaskList();
    const int passed = TheIteration().GetPassedDayCount();
    ASSERT_GE(passed, 2);
    EXPECT_EQ(DayColumns(), passed);
    ExpectUntouched("opened");
    const auto lastDay = LastDayTexts();
    const std::u16string lastDate = Grid()->GetItemText(0, Grid()->GetColumnCount() - 1);

    // Show Last Day only: one day column, the last passed one, with the
    // figures the full grid showed in its last column.
    LastDayBox().click();
    Idle();
    EXPECT_TRUE(Document().lastDayOnly);
    EXPECT_TRUE(LastDayBox().isChecked());
    ExpectUntouched("last day only on");
    EXPECT_EQ(DayColumns(), 1);
    EXPECT_EQ(Grid()->GetItemText(0, IterationGrid::kFixedColumns), lastDate);
    EXPECT_EQ(LastDayTexts(), lastDay);
    // Apply and Save, as the user would press them, do nothing.
    Sheet()->ApplyButton()->click();
    EXPECT_FALSE(app->Router().Execute(cmd::FileSave));
    ExpectUntouched("apply and save pressed");

    LastDayBox().click();
    Idle();
    EXPECT_FALSE(Document().lastDayOnly);
    ExpectUntouched("last day only off");
    EXPECT_EQ(DayColumns(), passed);
    EXPECT_EQ(LastDayTexts(), lastDay);

    // Work Type: the chosen type is shown at once, not one choice later.
    Choose(WorkTypes(), QStringLiteral("Testing"));
    Idle();
    EXPECT_EQ(Document().workTypeFilter, WorkTypeList::kTestingId);
    ExpectUntouched("work type Testing");
    EXPECT_EQ(ShownTasks(), ExpectedTasks(WorkTypeList::kTestingId, 0));
    Choose(WorkTypes(), QStringLiteral("Coding"));
    Idle();
    ExpectUntouched("work type Coding");
    EXPECT_EQ(ShownTasks(), ExpectedTasks(WorkTypeList::kCodingId, 0));
    Choose(WorkTypes(), QStringLiteral("----ALL----"));
    Idle();
    ExpectUntouched("work type all");
    EXPECT_EQ(ShownTasks(), ExpectedTasks(-1, 0));

    // Work Status, with Last Day only on meanwhile.
    LastDayBox().click();
    Idle();
    for (int status : {2, 1, 0}) {
        Choose(Statuses(), Statuses().itemText(status));
        Idle();
        SCOPED_TRACE(status);
        EXPECT_EQ(Document().workStatusFilter, status);
        ExpectUntouched("work status");
        EXPECT_EQ(ShownTasks(), ExpectedTasks(-1, status));
        EXPECT_EQ(DayColumns(), 1);
    }
    EXPECT_NE(ExpectedTasks(-1, 1), ExpectedTasks(-1, 2));

    // A save now (forced: nothing was changed) writes every day record as
    // the file held it.
    Sheet()->ApplyButton()->click();
    ExpectUntouched("apply pressed");
    ASSERT_TRUE(Document().DoFileSave());
    const QByteArray saved = ReadAll(path);
    ASSERT_FALSE(DayRecords(original).empty());
    EXPECT_EQ(DayRecords(saved), DayRecords(original));
}

// The work-type filter follows the active project: it lists the types
// anew when the project announces that they changed.
class WorkTypeFilterWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { Start("timegrid-scrum.kstt"); }
    void TearDown() override { Stop(); }
};

TEST_F(WorkTypeFilterWindowTest, ListsTheActiveProjectsTypesAnewWhenTheyChange) {
    QComboBox* combo = Frame().GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->findText("Review"), -1);
    WorkTypeList& types = *Document().GetProject().workTypes;
    types.Add({"Review", 1}, types.GetNextId());
    Document().TakeWorkTypes();
    EXPECT_NE(combo->findText("Review"), -1);
    EXPECT_EQ(combo->currentIndex(), combo->count() - 1);  // all types
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RibbonFiltersWindowTest,
                         ::testing::Values(FilterCase{"timegrid-scrum.kstt", false},
                                           FilterCase{"timegrid-xp.kstt", false},
                                           FilterCase{"timegrid-scrum.kstt", true},
                                           FilterCase{"timegrid-xp.kstt", true}),
                         CaseName);

}  // namespace
}  // namespace km::test
