// The task sheet in the real main window: a project file opened as a user
// opens it, a day's progress typed into the task's grid, applied, undone,
// redone and saved. CTest runs this suite a second time under a German
// locale, where the C library writes "2,5": the page must still show and
// store "2.5".
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>

#include "AppWindowFixture.h"
#include "TaskSheetFixture.h"
#include "grid/IterationGrid.h"
#include "grid/StoryGrid.h"
#include "grid/WorkTypeGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/WorkTypeList.h"
#include "model/xml/XMLSerializer.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/ProjectServerUserPage.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/StoryTaskPage.h"
#include "sheets/WeekendListBox.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/CommandIds.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"

namespace km::test {

namespace {

class MainWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { Start("timegrid-scrum.kstt"); }
    void TearDown() override { Stop(); }

    Task& Tests() const { return *Document().GetProject().iterations[0]->stories[0]->tasks[1]; }
    TaskPropSheet* Sheet() const { return dynamic_cast<TaskPropSheet*>(Document().GetView()->GetSheet()); }
    static void Idle() { QApplication::processEvents(); }
    // As a user types: the text changes, a key comes up, the updates run.
    static void TypeInto(QLineEdit& edit, const QString& text) {
        edit.setText(text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(&edit, &release);
        QTest::qWait(100);
    }
};

}  // namespace

// Everything the project holds, state against the saved copy included.
std::string ProjectXml(Project& project) {
    const XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
    serializer->Write();
    std::string bytes;
    EXPECT_TRUE(serializer->Dump(false, bytes));
    return bytes;
}

std::vector<std::string> ModifiedObjects(const Project& project) {
    std::vector<std::string> names;
    for (const auto& iteration : project.iterations) {
        if (iteration->syncStatus != SyncSynchronized)
            names.push_back(iteration->name);
        for (const auto& story : iteration->stories) {
            if (story->syncStatus != SyncSynchronized)
                names.push_back(story->shortName);
            for (const auto& task : story->tasks) {
                if (task->syncStatus != SyncSynchronized)
                    names.push_back(story->shortName + "/" + task->name);
            }
        }
    }
    return names;
}

// An opened file is its own server copy: building the tree marks no story,
// and a step on the project's General page undone leaves
// the project as opened, with the nodes of what the step did not touch
// kept as they were.
TEST_F(MainWindowTest, AProjectStepUndoneLeavesTheOpenedProjectAndItsNodes) {
    KestrelmondeDoc& doc = Document();
    Project& project = doc.GetProject();
    TreeView& tree = *doc.GetTreeView();
    // Neither the tree's numbering nor the sheet shown on open marks
    // anything.
    const std::vector<std::string> afterOpen = ModifiedObjects(project);
    EXPECT_EQ(afterOpen, std::vector<std::string>{});
    tree.SelectNode(tree.NodeOf(&project));
    auto* sheet = dynamic_cast<ProjectPropSheet*>(doc.GetView()->GetSheet());
    ASSERT_NE(sheet, nullptr);
    const std::string opened = ProjectXml(project);
    const std::string name = project.name;
    Story& story = *project.iterations[0]->stories[0];
    QTreeWidgetItem* storyNode = tree.NodeOf(&story);

    TypeInto(*sheet->GeneralPage()->NameEdit(), "Renamed");
    sheet->ApplyButton()->click();
    ASSERT_EQ(project.name, "Renamed");
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    EXPECT_EQ(project.name, name);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QString::fromStdString(name));
    EXPECT_EQ(ModifiedObjects(project), afterOpen);
    EXPECT_TRUE(ProjectXml(project) == opened);
    EXPECT_EQ(project.iterations[0]->stories[0].get(), &story);
    EXPECT_EQ(tree.NodeOf(&story), storyNode);
    EXPECT_TRUE(prompt->shown.empty());

    ASSERT_TRUE(app->Router().Execute(cmd::Redo));
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Renamed");
    EXPECT_EQ(tree.NodeOf(&story), storyNode);
}

// Undo and Redo replace objects of the model and rebuild the tree; typed
// edits that were not applied yet would vanish without a question. The
// commands wait until the page is applied or its edits are thrown away.
TEST_F(MainWindowTest, UndoAndRedoWaitWhileThePageHoldsEditsNotApplied) {
    TreeView& tree = *Document().GetTreeView();
    Task& form = *Document().GetProject().iterations[0]->stories[0]->tasks[0];
    tree.SelectNode(tree.NodeOf(&Tests()));
    ASSERT_NE(Sheet(), nullptr);
    for (const char* estimate : {"6", "7"}) {
        TypeInto(*Sheet()->GeneralPage()->EstimateEdit(), estimate);
        Sheet()->ApplyButton()->click();
    }
    ASSERT_EQ(Tests().estimation, 7.0f);
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    ASSERT_EQ(Tests().estimation, 6.0f);
    // A step on each stack: both commands have something to do.

    tree.SelectNode(tree.NodeOf(&form));
    ASSERT_NE(Sheet(), nullptr);
    TypeInto(*Sheet()->GeneralPage()->NameEdit(), "Typed, not applied");
    for (int id : {cmd::Undo, cmd::Redo}) {
        EXPECT_FALSE(app->Router().Execute(id)) << id;
        EXPECT_FALSE(app->Router().Action(id)->isEnabled()) << id;
    }
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->GeneralPage()->NameEdit()->text(), "Typed, not applied");
    EXPECT_EQ(Tests().estimation, 6.0f);
    EXPECT_TRUE(prompt->shown.empty());

    Sheet()->ApplyButton()->click();
    EXPECT_EQ(form.name, "Typed, not applied");
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    EXPECT_EQ(form.name, "Form");
}

TEST_F(MainWindowTest, ADayTypedIntoTheTaskGridIsAppliedUndoneRedoneAndSaved) {
    if (qEnvironmentVariable("LANG").startsWith(QLatin1String("de"))) {
        // The run is meaningful only while the C library writes commas.
        ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    }
    TreeView& tree = *Document().GetTreeView();
    tree.SelectNode(tree.NodeOf(&Tests()));
    ASSERT_NE(Sheet(), nullptr);
    TaskGeneralPage& page = *Sheet()->GeneralPage();
    EXPECT_EQ(page.EstimateEdit()->text(), "4");
    QPushButton& apply = *Sheet()->ApplyButton();
    // A figure that is no number: the button and the status pane say so.
    TypeIntoGridCell(*page.Grid(), 4, 4, "a");
    Idle();
    EXPECT_EQ(apply.text(), "Validation!");
    EXPECT_EQ(QString::fromStdU16String(app->GetMainFrame()->GetValidationText()).left(10), "Done Today");
    TypeIntoGridCell(*page.Grid(), 4, 4, "2.5/1");
    Idle();
    EXPECT_EQ(apply.text(), "Apply");
    ASSERT_TRUE(apply.isEnabled());
    EXPECT_TRUE(app->GetMainFrame()->GetValidationText().empty());
    apply.click();
    ASSERT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.5f);
    EXPECT_EQ(Tests().days[3].todo, 1.0f);
    EXPECT_EQ(page.Grid()->GetItemText(4, 4), u"2.5/1");
    Idle();
    EXPECT_EQ(apply.text(), "Unchanged");

    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.0f);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->GeneralPage()->Grid()->GetItemText(4, 4), u"2/2");
    ASSERT_TRUE(app->Router().Execute(cmd::Redo));
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.5f);
    EXPECT_EQ(Sheet()->GeneralPage()->Grid()->GetItemText(4, 4), u"2.5/1");

    ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
    EXPECT_FALSE(Document().IsModified());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    EXPECT_TRUE(content.contains("doneDuringDay=\"2.5\" todo=\"1\"")) << content.toStdString();
    {
        KestrelmondeDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path.toStdU16String()));
        EXPECT_EQ(reopened.GetProject().iterations[0]->stories[0]->tasks[1]->days[3].doneDuringDay, 2.5f);
    }

    // The edit made before the save is still undone.
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    ASSERT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.0f);
    EXPECT_EQ(Tests().syncStatus, SyncModified);
    EXPECT_TRUE(Document().IsModified());
    ASSERT_TRUE(app->Router().Execute(cmd::Redo));
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.5f);
}

TEST_F(MainWindowTest, AnIterationsTabsCalendarAndDayOfWorkAreAppliedUndoneAndSaved) {
    TreeView& tree = *Document().GetTreeView();
    Iteration& iteration = *Document().GetProject().iterations[0];
    tree.SelectNode(tree.NodeOf(&iteration));
    auto* sheet = dynamic_cast<IterationPropSheet*>(Document().GetView()->GetSheet());
    ASSERT_NE(sheet, nullptr);
    for (int tab = IterationPropSheet::TabCount - 1; tab >= 0; --tab) {
        ASSERT_TRUE(sheet->ChangePage(tab)) << tab;
        Idle();
    }

    // A day of work on the Stories tab: Tests, 3 done and 1 left on day 4.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Stories));
    IterationGrid& grid = *sheet->StoryPage()->Grid();
    int row = -1;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        if (grid.GetItemText(r, 1) == u"Tests")
            row = r;
    ASSERT_GT(row, 0);
    TypeIntoGridCell(grid, row, 8, "3/1");
    Idle();
    QPushButton& apply = *sheet->ApplyButton();
    ASSERT_EQ(apply.text(), "Apply");
    apply.click();
    ASSERT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    Task& tests = *iteration.stories[0]->tasks[1];
    EXPECT_EQ(tests.days[3].doneDuringDay, 3.0f);
    EXPECT_EQ(tests.days[3].todo, 1.0f);

    // The calendar: Friday without work, in English whatever the locale.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::General));
    IterationGeneralPage& general = *sheet->GeneralPage();
    EXPECT_EQ(general.WorkList()->item(4)->text(), "06 Mar 26, Fri");
    EXPECT_EQ(general.TrackPicker()->text(), "05 Mar 26");
    general.WorkList()->item(4)->setSelected(true);
    general.OnMoveSelected(true);
    Idle();
    apply.click();
    EXPECT_EQ(iteration.workDay.size(), 4u);

    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    EXPECT_EQ(iteration.workDay.size(), 5u);
    ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
    KestrelmondeDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path.toStdU16String()));
    const Iteration& saved = *reopened.GetProject().iterations[0];
    EXPECT_EQ(saved.workDay.size(), 5u);
    EXPECT_EQ(saved.stories[0]->tasks[1]->days[3].doneDuringDay, 3.0f);
    EXPECT_EQ(reopened.GetProject().iterationLastActiveIndex, IterationPropSheet::General);
}

}  // namespace km::test

namespace km::test {

namespace {

int RowWithText(const CGridCtrl& grid, int col, const std::u16string& text) {
    for (int r = 0; r < grid.GetRowCount(); ++r)
        if (grid.GetItemText(r, col) == text)
            return r;
    return -1;
}

// An edit on one page of one sheet, and how the model and a reread file
// show that it was stored.
struct LeftPageCase {
    const char* name;
    std::function<ModelObject*(Project&)> node;
    int tab;
    std::function<void(BaseSheet&)> edit;
    std::function<bool(Project&)> stored;
};

}  // namespace

// Whichever page holds the edit and however it is left (another tab or
// another node of the tree), a Yes to the save question stores it as the
// Apply button would: the document is modified, one undo step is recorded
// and the saved file holds the edit.
TEST_F(MainWindowTest, AnEditLeftWithYesIsMarkedRecordedAndSavedOnEveryPage) {
    ProjectServerUserPage::LoginQuestion oldAsk = ProjectServerUserPage::AskServerLogin();
    auto tests = [](Project& p) -> Task& { return *p.iterations[0]->stories[0]->tasks[1]; };
    const std::vector<LeftPageCase> cases = {
        {"task grid", [&](Project& p) { return &tests(p); }, 0,
         [](BaseSheet& s) {
             TypeIntoGridCell(*dynamic_cast<TaskPropSheet&>(s).GeneralPage()->Grid(), 4, 4, "2.5/1");
         },
         [&](Project& p) { return tests(p).days[3].doneDuringDay == 2.5f; }},
        {"story name", [](Project& p) { return p.iterations[0]->stories[0].get(); }, 0,
         [](BaseSheet& s) {
             dynamic_cast<StoryPropSheet&>(s).General()->NameEdit()->setText(QStringLiteral("Sign-in"));
         },
         [](Project& p) { return p.iterations[0]->stories[0]->name == "Sign-in"; }},
        {"story tasks", [](Project& p) { return p.iterations[0]->stories[0].get(); }, 1,
         [](BaseSheet& s) {
             StoryGrid& grid = *dynamic_cast<StoryPropSheet&>(s).Tasks()->Grid();
             const int row = RowWithText(grid, 1, u"Tests");
             ASSERT_GT(row, 0);
             TypeIntoGridCell(grid, row, 8, "3/1");
         },
         [&](Project& p) { return tests(p).days[3].doneDuringDay == 3.0f; }},
        {"iteration stories", [](Project& p) { return p.iterations[0].get(); }, IterationPropSheet::Stories,
         [](BaseSheet& s) {
             IterationGrid& grid = *dynamic_cast<IterationPropSheet&>(s).StoryPage()->Grid();
             const int row = RowWithText(grid, 1, u"Tests");
             ASSERT_GT(row, 0);
             TypeIntoGridCell(grid, row, 8, "3/1");
         },
         [&](Project& p) { return tests(p).days[3].doneDuringDay == 3.0f; }},
        {"project work types", [](Project& p) { return &p; }, ProjectPropSheet::General,
         [](BaseSheet& s) {
             WorkTypeGrid& grid = *dynamic_cast<ProjectPropSheet&>(s).GeneralPage()->WorkTypes();
             const int row = RowWithText(grid, 0, u"Design");
             ASSERT_GE(row, 0);
             grid.SetItemText(row, 0, u"Drafting");
         },
         [](Project& p) {
             WorkType found;
             return p.workTypes->GetById(3, found) && found.name == "Drafting";
         }},
        {"server users", [](Project& p) { return &p; }, ProjectPropSheet::ServerUsers,
         [](BaseSheet& s) { dynamic_cast<ProjectPropSheet&>(s).UsersPage()->OnAddUser(); },
         [](Project& p) { return std::ranges::find(p.user, "zoe") != p.user.end(); }},
    };
    for (const bool byTree : {false, true}) {
        for (const LeftPageCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byTree ? " left for another node" : " left for another tab"));
            TearDown();
            ASSERT_TRUE(QFile::remove(path));
            SetUp();
            ProjectServerUserPage::AskServerLogin() = [](QWidget*) {
                return std::optional<QString>(QStringLiteral("zoe"));
            };
            Project& project = Document().GetProject();
            TreeView& tree = *Document().GetTreeView();
            tree.SelectNode(tree.NodeOf(c.node(project)));
            Idle();
            auto* sheet = dynamic_cast<BaseSheet*>(Document().GetView()->GetSheet());
            ASSERT_NE(sheet, nullptr);
            if (!byTree && sheet->Pages().size() < 2)
                continue;  // no other tab to leave for
            ASSERT_TRUE(sheet->ChangePage(c.tab));
            Idle();
            c.edit(*sheet);
            Idle();
            ASSERT_TRUE(sheet->IsActivePageModified());
            ASSERT_FALSE(Document().IsModified());
            const size_t steps = project.undoHistory->undoStack.size();

            prompt->Answer(PromptAnswer::Yes);
            if (byTree) {
                tree.SelectNode(tree.NodeOf(c.node(project) == &project
                                                ? static_cast<ModelObject*>(project.iterations[0].get())
                                                : &project));
            } else {
                ASSERT_TRUE(sheet->ChangePage(c.tab == 0 ? 1 : 0));
            }
            Idle();
            ASSERT_EQ(prompt->shown.size(), 1u);
            EXPECT_TRUE(c.stored(project));
            EXPECT_TRUE(Document().IsModified());
            EXPECT_EQ(project.undoHistory->undoStack.size(), steps + 1);

            ASSERT_TRUE(app->Router().Execute(cmd::FileSave));
            KestrelmondeDoc reopened;
            ASSERT_TRUE(reopened.OnOpenDocument(path.toStdU16String()));
            EXPECT_TRUE(c.stored(reopened.GetProject()));
        }
    }
    ProjectServerUserPage::AskServerLogin() = oldAsk;
}

}  // namespace km::test
