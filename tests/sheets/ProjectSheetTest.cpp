// The project sheet in the window: the General page with its work types,
// the budget table, the server users and the project burn-down, from
// opening a file to saving it, and a new project's type.
#include "IterationSheetFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <ostream>
#include <string>

#include "charts/ChartDump.h"
#include "charts/ProjectScopeGraph.h"
#include "core/Options.h"
#include "core/TextEncoding.h"
#include "grid/ProjectBudgetGrid.h"
#include "grid/StatusGrid.h"
#include "grid/WorkTypeGrid.h"
#include "model/ResourceList.h"
#include "model/figures/ChartWorkTypes.h"
#include "platform/MemorySecretStore.h"
#include "platform/SecretStore.h"
#include "server/dialogs/ServerUserAddDlg.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "sheets/DataExchange.h"
#include "sheets/ProjectBudgetPage.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/ProjectScopePage.h"
#include "sheets/ProjectServerUserPage.h"
#include "sheets/SheetTabBar.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/BudgetPassword.h"
#include "shell/dialogs/ProjectTypeUnitsDlg.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

// Extends the iteration-sheet fixture for project sheets with helpers to show the project's sheet,
// read a grid column and find a work-type row by name. It also keeps the server-login hook, so a
// test that replaces the hook leaves the next test with the hook this one found.
class ProjectSheetTest : public IterationSheetTest {
protected:
    // The hook is copied after the base set-up, so TearDown can put it back even when a test
    // installs a lambda that captures its own locals.
    void SetUp() override {
        IterationSheetTest::SetUp();
        askLogin = ProjectServerUserPage::AskServerLogin();
    }
    // Puts the login hook back and resets ProjectChartWorkType to -1 before the base tear-down.
    // The chart work type is shared by every project chart of the run, so a choice left here would
    // otherwise be the starting choice of the next test.
    void TearDown() override {
        ProjectServerUserPage::AskServerLogin() = askLogin;
        ProjectChartWorkType = -1;
        IterationSheetTest::TearDown();
    }

    // Selects the first iteration and then the top-level project node, so that the project node is
    // always a change of selection, whatever the tree held before. Idle lets the view build its
    // sheet before it is read. Returns null, with a failed expectation, when the shown sheet is
    // not a project sheet.
    ProjectPropSheet* SelectProject(KestrelmondeDoc& document) {
        ChildFrame& frame = Frame(document);
        frame.showMaximized();
        frame.Tree()->SelectNode(frame.Tree()->NodeOf(document.GetProject().iterations[0].get()));
        frame.Tree()->SelectNode(frame.Tree()->topLevelItem(0));
        Idle();
        auto* sheet = dynamic_cast<ProjectPropSheet*>(frame.View()->GetSheet());
        EXPECT_NE(sheet, nullptr);
        // The tests call UpdateNow before reading button states such as the Apply text or whether
        // Add and Delete are enabled.
        if (sheet)
            sheet->UpdateNow();
        return sheet;
    }

    // Collects the texts of one column from firstRow to the last row. A firstRow of 1 skips the
    // header row; a firstRow of 2 on the budget grid also skips the totals row. The result is
    // empty when firstRow is at or past the row count.
    static std::vector<std::u16string> Column(const GridStore& grid, int col, int firstRow) {
        std::vector<std::u16string> texts;
        for (int row = firstRow; row < grid.GetRowCount(); ++row)
            texts.push_back(grid.GetItemText(row, col));
        return texts;
    }

    // Searches column 0 from row 1, so the header is never matched. The comparison is exact and
    // case-sensitive, and the first match wins. Returns -1 when no row has the name, which callers
    // read as the type being gone.
    static int RowOf(const WorkTypeGrid& grid, const char16_t* name) {
        for (int row = 1; row < grid.GetRowCount(); ++row) {
            if (grid.GetItemText(row, 0) == name)
                return row;
        }
        return -1;
    }

    // The login hook as found at SetUp, put back in TearDown.
    ProjectServerUserPage::LoginQuestion askLogin;

    // Saves a screenshot under the given name only when KM_RENDER_DIR is set; otherwise it does
    // nothing, so no expectation depends on it.
    static void Render(QWidget& widget, const QString& name) {
        if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
            widget.grab().save(qEnvironmentVariable("KM_RENDER_DIR") + QLatin1Char('/') + name);
    }
};

// The rows follow the file's order under the header and a totals row. Totals add each iteration's
// figures: 5 + 0 + 2 = 7 budget days, 5 + 1.5 = 6.5 man days, and $2000.0 + $126.0 = $2126.0. An
// iteration without dates shows '-' and zeros.
TEST_F(ProjectSheetTest, BudgetTableShowsEveryIterationWithTotalsAndSortsByEachColumn) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::Budget));  // no password: no question
    Idle();
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(sheet->ApplyButton()->text(), "Unchanged");
    ProjectBudgetGrid& grid = *sheet->BudgetPage()->Grid();
    Render(Frame(*doc), QStringLiteral("project-budget.png"));

    const std::vector<std::vector<std::u16string>> shown = {
        {u"Iteration Name", u"Start Date", u"End Date", u"Budget Days", u"Man Days", u"Budget"},
        {u"Totals:", u"", u"", u"7", u"6.5", u"$2126.0"},
        {u"Beta", u"02 Mar 2026", u"09 Mar 2026", u"5", u"5", u"$2000.0"},
        {u"Alpha", u"-", u"-", u"0", u"-", u"0.0"},
        {u"Gamma", u"16 Mar 2026", u"17 Mar 2026", u"2", u"1.5", u"$126.0"},
    };
    // Five rows: the header, the totals and one row for each of the three iterations.
    ASSERT_EQ(grid.GetRowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(grid.GetItemText(row, col), shown[row][col]) << row << "," << col;
    }

    // Ascending by each column (the iteration without days sorts last by
    // start and first by end), then descending.
    const std::vector<std::vector<std::u16string>> ascending = {
        {u"Alpha", u"Beta", u"Gamma"}, {u"Beta", u"Gamma", u"Alpha"}, {u"Alpha", u"Beta", u"Gamma"},
        {u"Alpha", u"Gamma", u"Beta"}, {u"Alpha", u"Gamma", u"Beta"}, {u"Alpha", u"Gamma", u"Beta"},
    };
    // Each column is sorted both ways, and the expected descending order is the exact reverse of
    // the ascending one. Money sorts by amount, not by text. As text, '$126.0' < '$2000.0' < '0.0'
    // would give Gamma, Beta, Alpha, but the Budget column expects Alpha (0.0), Gamma, Beta.
    for (int col = 0; col < 6; ++col) {
        ASSERT_TRUE(grid.SortItems(&ProjectBudgetGrid::CompareCells, col, true));
        EXPECT_EQ(Column(grid, 0, 2), ascending[col]) << col;
        ASSERT_TRUE(grid.SortItems(&ProjectBudgetGrid::CompareCells, col, false));
        std::vector<std::u16string> descending(ascending[col].rbegin(), ascending[col].rend());
        EXPECT_EQ(Column(grid, 0, 2), descending) << col;
        EXPECT_EQ(grid.GetItemText(1, 0), u"Totals:");  // the totals stay on top
    }

    // The name links to the iteration in the tree; a sorted row still finds its own.
    ASSERT_TRUE(grid.SortItems(&ProjectBudgetGrid::CompareCells, 0, true));
    // After the ascending sort by name, rows 2 to 4 hold Alpha, Beta and Gamma, so row 4 is Gamma.
    CCellID gamma(4, 0);
    grid.OnFixedColumnClick(gamma);
    // A click on the totals name does not move the selection away from Gamma: the sheet shown
    // afterwards is still Gamma's.
    CCellID totals(1, 0);
    grid.OnFixedColumnClick(totals);
    Idle();
    // The click selects the iteration in the tree; after Idle the view shows that iteration's
    // sheet.
    auto* iterationSheet = dynamic_cast<IterationPropSheet*>(Frame(*doc).View()->GetSheet());
    ASSERT_TRUE(iterationSheet);
    EXPECT_EQ(iterationSheet->GetIteration().GetName(), "Gamma");

    // A SCRUM project names sprints; a project without iterations shows totals of zero.
    doc->GetProject().type = ProjectTypeScrum;
    // A grid built directly on the project with no parent window. Rebuild alone is enough for the
    // header texts, which name sprints for a SCRUM project.
    ProjectBudgetGrid empty(&doc->GetProject(), nullptr);
    empty.Rebuild();
    EXPECT_EQ(empty.GetItemText(0, 0), u"Sprint Name");
    // A default project has no iterations. After Rebuild and LoadValues only the header and totals
    // rows remain, with a day total of '0' and both other totals '0.0'.
    Project none;
    none.type = ProjectTypeXP;
    ProjectBudgetGrid nothing(&none, nullptr);
    nothing.Rebuild();
    nothing.LoadValues();
    EXPECT_EQ(nothing.GetRowCount(), 2);
    EXPECT_EQ(Column(nothing, 3, 1), std::vector<std::u16string>{u"0"});
    EXPECT_EQ(nothing.GetItemText(1, 4), u"0.0");
    EXPECT_EQ(nothing.GetItemText(1, 5), u"0.0");
}

// The last active index asks for Budget, yet the sheet opens on General because the password is
// not known. Cancel and a password in the wrong case both keep General; the right password opens
// Budget. Leaving the tab and coming back, and a new sheet for the project, ask nothing more:
// three dialogs in all.
TEST_F(ProjectSheetTest, BudgetTabAsksThePasswordOnceAndReopensOnlyWithIt) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    Project& project = doc->GetProject();
    ApplyBudgetPassword(project, u"budget!");
    project.password.clear();  // as after opening the file in a new run
    project.projectLastActiveIndex = ProjectPropSheet::Budget;
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->ActivePageIndex(), ProjectPropSheet::General);

    // The fixture answers the next password dialog with Cancel, and that gives no prompt. The
    // following Ok fills the dialog's edit with the text given.
    dialogs.Cancel();
    EXPECT_FALSE(sheet->ChangePage(ProjectPropSheet::Budget));
    // 'Budget!' differs from 'budget!' only in case and is refused with one 'Wrong password'
    // prompt.
    dialogs.Ok({{"edit1029", "Budget!"}});
    EXPECT_FALSE(sheet->ChangePage(ProjectPropSheet::Budget));
    EXPECT_EQ(sheet->ActivePageIndex(), ProjectPropSheet::General);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Wrong password");

    dialogs.Ok({{"edit1029", "budget!"}});
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::Budget));
    EXPECT_EQ(sheet->BudgetPage()->Grid()->GetItemText(1, 5), u"$2126.0");  // the rates deciphered
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::ScopeChart));
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::Budget));
    // Setting the index again before reselecting checks that a new sheet now opens straight on
    // Budget, without a fourth dialog.
    project.projectLastActiveIndex = ProjectPropSheet::Budget;
    EXPECT_EQ(SelectProject(*doc)->ActivePageIndex(), ProjectPropSheet::Budget);
    EXPECT_EQ(dialogs.titles.size(), 3u);
}

// The table runs the name and units rules. 30 characters pass and 31 fail, three blanks count as a
// name, an empty name fails, and units of -1 (nothing selected) fail. Whenever a case fails, Add
// must be disabled.
TEST_F(ProjectSheetTest, GeneralPageChecksNameAndUnits) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    ProjectGeneralPage& page = *sheet->GeneralPage();
    EXPECT_EQ(page.TypeList()->currentIndex(), 0);
    EXPECT_FALSE(page.TypeList()->isEnabled());
    EXPECT_EQ(page.UnitsList()->count(), 6);
    EXPECT_EQ(page.NameEdit()->maxLength(), 255);
    EXPECT_FALSE(page.IsModified());
    struct Case {
        QString name;
        int units;
        const char* message;
    } cases[] = {
        {QString(30, QLatin1Char('n')), 0, ""},
        {QStringLiteral("   "), 3, ""},  // not trimmed
        {QString(31, QLatin1Char('n')), 0, "Project name cannot contain more than 30 characters."},
        {QString(), 0, "Project name cannot be empty."},
        {QStringLiteral("Fine"), -1, "Project tracking units should be selected."},
    };
    for (const Case& c : cases) {
        page.NameEdit()->setText(c.name);
        page.UnitsList()->setCurrentIndex(c.units);
        std::u16string message;
        QWidget* control = nullptr;
        bool isEdit = false;
        // *c.message == 0 holds only for the empty message, so Validate is expected to return true
        // exactly for the cases without a message.
        EXPECT_EQ(page.Validate(message, control, isEdit), *c.message == 0) << c.message;
        EXPECT_EQ(WideToUtf8(message), c.message);
        sheet->UpdateNow();
        EXPECT_FALSE(page.AddButton()->isEnabled() && *c.message) << c.message;
    }
    // A stored name and units apply; the step is undone as a project change.
    page.NameEdit()->setText(QStringLiteral("Renamed"));
    page.UnitsList()->setCurrentIndex(5);
    // estimatedPercent is written straight to the model, outside the page, just before the apply.
    doc->GetProject().estimatedPercent = 70;
    sheet->PressApply();
    EXPECT_EQ(doc->GetProject().name, "Renamed");
    EXPECT_EQ(doc->GetProject().units, 5);
    EXPECT_EQ(Frame(*doc).Tree()->topLevelItem(0)->text(0), "Renamed");
    // One apply makes one undo step, however many fields changed.
    ASSERT_EQ(doc->GetProject().undoHistory->undoStack.size(), 1u);
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    EXPECT_EQ(doc->GetProject().name, "Budget sample");
    EXPECT_EQ(doc->GetProject().units, 0);
    EXPECT_EQ(doc->GetProject().estimatedPercent, 50);  // never part of a step
    // Undoing the project step leaves the iterations alone: there are still three.
    EXPECT_EQ(doc->GetProject().iterations.size(), 3u);
}

TEST_F(ProjectSheetTest, WorkTypesKeepTheirIdsAndRefuseWhatWouldBreakTasksOrResources) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    Project& project = *&doc->GetProject();
    ProjectGeneralPage& page = *sheet->GeneralPage();
    WorkTypeGrid& grid = *page.WorkTypes();
    // The grid lists the types in the file's order under a header. Management in row 1 is
    // unchecked and its name cell is read-only, while Coding is checked.
    EXPECT_EQ(Column(grid, 0, 1),
              (std::vector<std::u16string>{u"Management", u"Coding", u"Testing", u"Design", u"Review",
                                           u"----ALL----", u"Spare"}));
    EXPECT_FALSE(grid.RowChecked(1));
    EXPECT_TRUE(grid.RowChecked(2));
    EXPECT_TRUE(grid.GetItemState(1, 0) & GVIS_READONLY);

    // A type named like the "all types" entry keeps its own id; Management
    // has a task and stays unchecked without blocking the page.
    const int all = RowOf(grid, u"----ALL----");
    // RowId gives the stored id, not the row: the '----ALL----' row is row 6 but carries id 5.
    EXPECT_EQ(grid.RowId(all), 5);
    EXPECT_FALSE(grid.IsModified());
    EXPECT_TRUE(page.IsDataValid());

    // Each case starts from LoadControls, which refills the grid from the model, and then makes
    // one bad edit. Grid validation then fails with the message, the grid counts as modified, and
    // Add and Delete are both disabled. Uniqueness ignores case: 'review' clashes with 'Review',
    // and the message names the existing spelling.
    struct Case {
        std::function<void()> edit;
        const char* message;
    } cases[] = {
        {[&] { grid.SetItemText(RowOf(grid, u"Review"), 0, u""); }, "Work Type cannot be empty"},
        {[&] { grid.SetItemText(RowOf(grid, u"Spare"), 0, u"review"); }, "Work Type 'Review' is not unique"},
        {[&] { grid.SetRowChecked(RowOf(grid, u"Design"), false); },
         "Work Type 'Design' cannot be unchecked as it is used in sprint 'Gamma', story 'S-7', task "
         "'Sketch'"},
    };
    for (const Case& c : cases) {
        page.LoadControls();
        c.edit();
        std::u16string message;
        EXPECT_FALSE(grid.Validate(&message));
        EXPECT_EQ(WideToUtf8(message), c.message);
        EXPECT_TRUE(grid.IsModified());
        sheet->UpdateNow();
        EXPECT_FALSE(page.AddButton()->isEnabled());
        // Delete follows the page's checks too: an invalid page is not stored by it.
        grid.SetFocusCell(RowOf(grid, u"Spare") > 0 ? RowOf(grid, u"Spare") : 1, 0);
        sheet->UpdateNow();
        EXPECT_FALSE(page.DeleteButton()->isEnabled());
    }
    // Reloading drops the bad edit and makes the page valid again, so Add is enabled.
    page.LoadControls();
    sheet->UpdateNow();
    EXPECT_TRUE(page.AddButton()->isEnabled());

    // Deleting: predefined, used by a task, used by a resource, then free.
    struct Refusal {
        const char16_t* row;
        const char* message;
    } refusals[] = {
        {u"Coding", "Work Type 'Coding' is a predefined one and therefore cannot be deleted or modified"},
        {u"Design",
         "Cannot delete Work Type 'Design' as it is used in iteration 'Gamma', story 'S-7', task 'Sketch'"},
        {u"Review", "Cannot delete Work Type 'Review' as it is used in iteration 'Gamma', resource 'bob'"},
    };
    for (const Refusal& r : refusals) {
        prompt.shown.clear();
        grid.SetFocusCell(RowOf(grid, r.row), 0);
        sheet->UpdateNow();
        ASSERT_TRUE(page.DeleteButton()->isEnabled());
        page.OnDeleteWorkType();
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.Text(0), r.message);
        EXPECT_EQ(grid.GetRowCount(), 8);
    }
    // Refused deletes record nothing.
    EXPECT_TRUE(project.undoHistory->undoStack.empty());
    // Spare (id 6) is used nowhere, so deleting it succeeds as one undo step and leaves id 5 where
    // it was.
    grid.SetFocusCell(RowOf(grid, u"Spare"), 0);
    page.OnDeleteWorkType();
    WorkType found;
    EXPECT_FALSE(project.workTypes->GetById(6, found));
    ASSERT_TRUE(project.workTypes->GetById(5, found));  // the id stays through the save
    EXPECT_EQ(found.name, "----ALL----");
    EXPECT_EQ(project.undoHistory->undoStack.size(), 1u);
    EXPECT_TRUE(doc->IsModified());

    // Add names the row anew each time and takes the smallest free id.
    page.OnAddWorkType();
    ASSERT_TRUE(project.workTypes->GetById(6, found));
    EXPECT_EQ(found.name, "-NEW TYPE-");
    EXPECT_EQ(found.trackable, 1);
    grid.EndEditing();
    page.OnAddWorkType();
    ASSERT_TRUE(project.workTypes->GetById(7, found));
    EXPECT_EQ(found.name, "-NEW TYPE-_");
    EXPECT_EQ(project.undoHistory->undoStack.size(), 3u);

    // Undo of a button takes its type away again.
    grid.EndEditing();
    // Undo takes back only the last add (id 7). Id 6 stays, and bob's resource in the third
    // iteration still has type 4.
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    EXPECT_FALSE(project.workTypes->GetById(7, found));
    EXPECT_TRUE(project.workTypes->GetById(6, found));
    EXPECT_EQ(project.iterations[2]->resources->resources[0]->GetType(), 4);
}

// The list starts sorted, with ann first. Add takes logins from the replaced hook, and a duplicate
// is refused with a prompt while the page stays unmodified. Remove needs a selected row and a Yes.
// Apply stores carl, bob, dora: the model's order with ann removed and dora appended. Undo
// restores carl, ann, bob, and the rebuilt sheet opens on the same tab.
TEST_F(ProjectSheetTest, ServerUsersAreAddedAndRemovedInTheListAndStoredOnApply) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    std::vector<QString> logins = {QStringLiteral("ann"), QStringLiteral("dora")};
    // The hook hands out the queued logins in turn, then nullopt once the queue is empty.
    ProjectServerUserPage::AskServerLogin() = [&](QWidget*) -> std::optional<QString> {
        if (logins.empty())
            return std::nullopt;
        QString login = logins.front();
        logins.erase(logins.begin());
        return login;
    };
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::ServerUsers));
    ProjectServerUserPage& page = *sheet->UsersPage();
    QListWidget& list = *page.List();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "ann");  // sorted
    sheet->UpdateNow();
    // No row is selected yet, so Remove starts disabled.
    EXPECT_FALSE(page.RemoveButton()->isEnabled());

    page.OnAddUser();  // ann is a user already
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "User 'ann' is already added.");
    EXPECT_FALSE(page.IsModified());
    page.OnAddUser();  // dora
    EXPECT_TRUE(page.IsModified());
    sheet->UpdateNow();
    EXPECT_EQ(sheet->ApplyButton()->text(), "Apply");

    page.OnRemoveUser();  // nothing selected
    EXPECT_EQ(prompt.Text(1), "Please select a user you want to remove.");
    list.setCurrentRow(0);  // ann
    // A No answer keeps ann, so the count stays at 4: three from the file plus dora.
    prompt.Answer(PromptAnswer::No);
    page.OnRemoveUser();
    EXPECT_EQ(prompt.Text(2), "Are you sure you want to remove user 'ann' from this project?");
    EXPECT_EQ(list.count(), 4);
    list.setCurrentRow(0);
    prompt.Answer(PromptAnswer::Yes);
    page.OnRemoveUser();
    EXPECT_EQ(list.count(), 3);

    sheet->PressApply();
    EXPECT_EQ(doc->GetProject().user, (std::vector<std::string>{"carl", "bob", "dora"}));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    EXPECT_EQ(doc->GetProject().user, (std::vector<std::string>{"carl", "ann", "bob"}));
    // Idle lets the refresh after the undo reach the view before the shown sheet is read.
    Idle();
    auto* shown = dynamic_cast<ProjectPropSheet*>(Frame(*doc).View()->GetSheet());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ActivePageIndex(), ProjectPropSheet::ServerUsers);
    ASSERT_TRUE(shown->UsersPage()->List());
    EXPECT_EQ(shown->UsersPage()->List()->count(), 3);
    EXPECT_EQ(shown->UsersPage()->List()->item(0)->text(), "ann");
}

// The server's add-user dialog against the tests' own service on loopback:
// a registered login joins the list, an unknown one is refused there.
TEST_F(ProjectSheetTest, AddUserAsksTheServerThroughItsDialog) {
    // The XDG data and config directories are pointed into the test directory and the secret store
    // is replaced by one in memory, so Options reads and writes only there. All three are put back
    // after the inner block.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray data = dir.filePath(QStringLiteral("data")).toUtf8();
    const QByteArray config = dir.filePath(QStringLiteral("config")).toUtf8();
    setenv("XDG_DATA_HOME", data.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    MemorySecretStore store;
    SecretStore* previous = InstallSecretStore(&store);
    {
        ProjectServiceFake service;
        LoopbackHttpServer server{service.Handler()};
        service.AddUser("anna", "secret1");
        service.AddUser("dora", "secret2");
        // Options point the web service at the loopback server's URL and log in as anna, a user
        // the fake knows.
        Options options;
        options.Load();
        options.SetAttribute("WebServiceURL", server.Url());
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);

        KestrelmondeDoc* doc = Open("project-sheet.kstt");
        ASSERT_TRUE(doc);
        ProjectPropSheet* sheet = SelectProject(*doc);
        ASSERT_TRUE(sheet && sheet->ChangePage(ProjectPropSheet::ServerUsers));
        ProjectServerUserPage& page = *sheet->UsersPage();
        // Each Then queues a handler for the next modal dialog: OnAddUser opens the dialog, and
        // the handler fills in the login and presses OK. 'dora' is registered and joins the list
        // (3 + 1 = 4), while 'nobody' is refused with one prompt. Done checks that every queued
        // handler ran.
        ModalDriver driver;
        for (const char* login : {"dora", "nobody"}) {
            driver.Then([login](QWidget* modal) {
                auto* dialog = qobject_cast<ServerUserAddDlg*>(modal);
                ASSERT_TRUE(dialog);
                EXPECT_EQ(dialog->windowTitle(), "Add Server User");
                dialog->LoginEdit()->setText(QString::fromLatin1(login));
                dialog->OnOkClicked();
            });
            page.OnAddUser();
        }
        EXPECT_TRUE(driver.Done());
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.Text(0), "User 'nobody' is not registered on server.");
        ASSERT_EQ(page.List()->count(), 4);
        sheet->PressApply();
        EXPECT_EQ(doc->GetProject().user, (std::vector<std::string>{"carl", "ann", "bob", "dora"}));
    }
    InstallSecretStore(previous);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The percent edit writes each value from 0 to 100 straight to the model, and the chart redraws at
// once. 150 is ignored, and the chart stays as it was at 0. Typing and the up key or button (80 to
// 81 to 82) neither mark the document modified nor record a step.
TEST_F(ProjectSheetTest, ScopeChartFollowsThePercentageAndTheSharedFilter) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::ScopeChart));
    Idle();
    ProjectScopePage& page = *sheet->ScopePage();
    Project& project = doc->GetProject();
    EXPECT_EQ(page.PercentEdit()->text(), "50");
    Render(Frame(*doc), QStringLiteral("project-scope-50.png"));

    // The chart follows every accepted value at once.
    const std::string atHalf = ChartDump::Dump(*page.Graph());
    page.PercentEdit()->setText(QStringLiteral("0"));
    EXPECT_EQ(project.estimatedPercent, 0);
    const std::string atZero = ChartDump::Dump(*page.Graph());
    EXPECT_NE(atZero, atHalf);
    page.PercentEdit()->setText(QStringLiteral("150"));
    EXPECT_EQ(project.estimatedPercent, 0);  // ignored while out of range
    EXPECT_EQ(ChartDump::Dump(*page.Graph()), atZero);
    page.PercentEdit()->setText(QStringLiteral("80"));
    EXPECT_EQ(project.estimatedPercent, 80);
    EXPECT_NE(ChartDump::Dump(*page.Graph()), atHalf);
    QTest::keyClick(page.PercentEdit(), Qt::Key_Up);
    EXPECT_EQ(page.PercentEdit()->text(), "81");
    page.UpButton()->click();
    EXPECT_EQ(project.estimatedPercent, 82);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(project.undoHistory->undoStack.empty());
    Render(Frame(*doc), QStringLiteral("project-scope-82.png"));

    // Leaving the tab with 150 names the range and keeps the tab.
    page.PercentEdit()->setText(QStringLiteral("150"));
    // With 150 still in the edit, leaving the tab is refused with the 0 to 100 range message and
    // Scope Chart stays active. Setting 50 afterwards lets later tab changes pass.
    EXPECT_FALSE(sheet->ChangePage(ProjectPropSheet::General));
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.Text(prompt.shown.size() - 1), WideToUtf8(IntegerRangeMessage(0, 100)));
    EXPECT_EQ(sheet->ActivePageIndex(), ProjectPropSheet::ScopeChart);
    page.PercentEdit()->setText(QStringLiteral("50"));

    // The work type is shared by every project chart of the run; its list
    // is in alphabetical order, the all-entry among the names.
    QComboBox& combo = *page.WorkTypeCombo();
    // Comparing the entries with a case-insensitive sorted copy checks their order without naming
    // each one.
    QStringList listed;
    for (int i = 0; i < combo.count(); ++i)
        listed << combo.itemText(i);
    QStringList sorted = listed;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_GT(listed.size(), 3);
    EXPECT_EQ(listed, sorted);
    EXPECT_EQ(combo.currentText(), "----ALL----");
    const int design = combo.findText(QStringLiteral("Design"));
    ASSERT_GE(design, 0);
    combo.setCurrentIndex(design);
    // The dump taken right after setCurrentIndex is still the all-types chart. Only after
    // OnWorkTypeChanged does the shared choice hold Design's id 3 and the chart change.
    const std::string allTypes = ChartDump::Dump(*page.Graph());
    page.OnWorkTypeChanged();
    EXPECT_EQ(ProjectChartWorkType, 3);
    EXPECT_NE(ChartDump::Dump(*page.Graph()), allTypes);
    // A second document opened in the same run shows Design chosen, because ProjectChartWorkType
    // is shared between them.
    KestrelmondeDoc* other = Open("project-xp.kstt");
    ASSERT_TRUE(other);
    ProjectPropSheet* second = SelectProject(*other);
    ASSERT_TRUE(second->ChangePage(ProjectPropSheet::ScopeChart));
    EXPECT_EQ(second->ScopePage()->WorkTypeCombo()->currentText(), "Design");
}

// A change of the General page's work types, given the grid row of the type
// the Scope Chart had chosen, and the entry its list shows chosen after.
struct WorkTypeEdit {
    // Names the test instance and its screenshot file.
    const char* name;
    // The Scope Chart entry chosen first; its grid row is the row the edit works on.
    const char16_t* chosenBefore;
    // The change, given the sheet, the General page and the row of chosenBefore.
    std::function<void(ProjectPropSheet&, ProjectGeneralPage&, int row)> edit;
    // The text the combo is expected to show chosen after the change.
    const char* chosenAfter;
};

// gtest prints the parameter with this, by its name only.
void PrintTo(const WorkTypeEdit& edit, std::ostream* out) {
    *out << edit.name;
}

// Runs the one test below once for each edit listed in the instantiation.
class ScopeChartWorkTypesTest : public ProjectSheetTest, public ::testing::WithParamInterface<WorkTypeEdit> {
protected:
    // Joins the entries with ', ', so two lists compare in one expectation and print readably when
    // they differ.
    static std::string Items(const QComboBox& combo) {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items.join(QStringLiteral(", ")).toStdString();
    }
};

// The Scope Chart built before the change lists, once shown again, what the
// same page of a new sheet lists, with the chart drawn for the same choice.
TEST_P(ScopeChartWorkTypesTest, ListFollowsTheGeneralPageAsANewSheetShowsIt) {
    // Chooses a type on the Scope Chart, switches to General and makes the edit, which must leave
    // the page unmodified, then comes back. A second sheet built on a hidden host must then show
    // the same entries, the same choice and the same chart dump.
    KestrelmondeDoc* doc = Open("project-sheet.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::ScopeChart));
    Idle();
    ProjectScopePage& scope = *sheet->ScopePage();
    QComboBox& combo = *scope.WorkTypeCombo();
    const QString before = QString::fromStdU16String(GetParam().chosenBefore);
    combo.setCurrentIndex(combo.findText(before));
    ASSERT_GE(combo.currentIndex(), 0);
    scope.OnWorkTypeChanged();
    // A value other than -1 shows that the handler stored the choice.
    ASSERT_NE(ProjectChartWorkType, -1);

    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::General));
    Idle();
    sheet->UpdateNow();
    const int row = RowOf(*sheet->GeneralPage()->WorkTypes(), GetParam().chosenBefore);
    ASSERT_GT(row, 0);
    GetParam().edit(*sheet, *sheet->GeneralPage(), row);
    Idle();
    // The edit must leave nothing pending, so the way back to Scope Chart is open and the
    // comparison sees only what the model stores.
    ASSERT_FALSE(sheet->GeneralPage()->IsModified());
    ASSERT_TRUE(sheet->ChangePage(ProjectPropSheet::ScopeChart));
    Idle();
    Render(Frame(*doc), QStringLiteral("project-scope-after-%1.png").arg(QLatin1String(GetParam().name)));

    // The fresh sheet's parent is a local host sized like the view, so its chart is laid out at
    // the view's size. The host and the sheet both end with the test.
    QWidget host;
    host.resize(Frame(*doc).View()->size());
    ProjectPropSheet fresh(*doc, doc->GetProject(), &host);
    fresh.ShowPage(ProjectPropSheet::ScopeChart);
    const QComboBox& expected = *fresh.ScopePage()->WorkTypeCombo();
    EXPECT_EQ(Items(combo), Items(expected));
    EXPECT_EQ(combo.currentText().toStdString(), expected.currentText().toStdString());
    EXPECT_EQ(combo.currentText().toStdString(), GetParam().chosenAfter);
    EXPECT_EQ(ChartDump::Dump(*scope.Graph()), ChartDump::Dump(*fresh.ScopePage()->Graph()));
}

// Add leaves Design chosen, and Rename carries the choice over to 'Drafting'. Unchecking or
// deleting Spare removes it from the list, and both the list and the chart fall back to
// '----ALL----'. The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    GeneralPage, ScopeChartWorkTypesTest,
    ::testing::Values(WorkTypeEdit{"Add", u"Design",
                                   [](ProjectPropSheet&, ProjectGeneralPage& page, int) {
                                       // Add stores the new type without Apply, so the page is
                                       // expected to be unmodified afterwards.
                                       ASSERT_TRUE(page.AddButton()->isEnabled());
                                       page.AddButton()->click();
                                       page.WorkTypes()->EndEditing();
                                   },
                                   "Design"},
                      WorkTypeEdit{"Rename", u"Design",
                                   [](ProjectPropSheet& sheet, ProjectGeneralPage& page, int row) {
                                       // Renaming only changes the grid, so UpdateNow and Apply
                                       // store it.
                                       page.WorkTypes()->SetItemText(row, 0, u"Drafting");
                                       sheet.UpdateNow();
                                       sheet.PressApply();
                                   },
                                   "Drafting"},
                      // The chosen type gone from the list, the list and the chart fall
                      // back to all.
                      WorkTypeEdit{"Untrack", u"Spare",
                                   [](ProjectPropSheet& sheet, ProjectGeneralPage& page, int row) {
                                       // Unchecking also changes only the grid and needs Apply to
                                       // reach the model.
                                       page.WorkTypes()->SetRowChecked(row, false);
                                       sheet.UpdateNow();
                                       sheet.PressApply();
                                   },
                                   "----ALL----"},
                      WorkTypeEdit{"Delete", u"Spare",
                                   [](ProjectPropSheet& sheet, ProjectGeneralPage& page, int row) {
                                       // Delete works on the focused row, which is why the row
                                       // gets focus before UpdateNow and the click.
                                       page.WorkTypes()->SetFocusCell(row, 0);
                                       sheet.UpdateNow();
                                       ASSERT_TRUE(page.DeleteButton()->isEnabled());
                                       page.DeleteButton()->click();
                                   },
                                   "----ALL----"}),
    [](const ::testing::TestParamInfo<WorkTypeEdit>& info) { return std::string(info.param.name); });

// The tabs are walked from last to first, so every tab, General included, is reached by a change
// of page. Each change records projectLastActiveIndex, and none of them modifies the document.
TEST_F(ProjectSheetTest, MainWindowWalksTheTabsAddsAWorkTypeUndoesAndSaves) {
    KestrelmondeDoc* doc = Open("project-sheet.kstt", "walk.kstt");
    ASSERT_TRUE(doc);
    ProjectPropSheet* sheet = SelectProject(*doc);
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (int i = 0; i < sheet->TabBar()->count(); ++i)
        titles.push_back(sheet->TabBar()->tabText(i).toStdString());
    // '&&' in a tab text is Qt's escape for a literal '&'.
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Resources && Budget", "Server Project Users",
                                                "Scope Chart"}));
    for (int tab = ProjectPropSheet::TabCount - 1; tab >= 0; --tab) {
        ASSERT_TRUE(sheet->ChangePage(tab)) << tab;
        Idle();
        EXPECT_TRUE(sheet->GetPage(tab)->isVisible());
        EXPECT_EQ(doc->GetProject().projectLastActiveIndex, tab);
        Render(Frame(*doc), QStringLiteral("project-tab-%1.png").arg(tab));
    }
    EXPECT_FALSE(doc->IsModified());

    ProjectGeneralPage& page = *sheet->GeneralPage();
    sheet->UpdateNow();
    ASSERT_TRUE(page.AddButton()->isEnabled());
    page.AddButton()->click();
    page.WorkTypes()->EndEditing();
    WorkType added;
    // Spare still holds id 6 in this file, so the new type takes id 7.
    ASSERT_TRUE(doc->GetProject().workTypes->GetById(7, added));
    EXPECT_EQ(added.name, "-NEW TYPE-");
    // Renamed in the grid and applied with the sheet's button.
    page.WorkTypes()->SetItemText(RowOf(*page.WorkTypes(), u"-NEW TYPE-"), 0, u"Docs");
    sheet->UpdateNow();
    EXPECT_EQ(sheet->ApplyButton()->text(), "Apply");
    sheet->PressApply();
    ASSERT_TRUE(doc->GetProject().workTypes->GetById(7, added));
    EXPECT_EQ(added.name, "Docs");
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    ASSERT_TRUE(doc->GetProject().workTypes->GetById(7, added));
    EXPECT_EQ(added.name, "-NEW TYPE-");
    Idle();
    auto* shown = dynamic_cast<ProjectPropSheet*>(Frame(*doc).View()->GetSheet());
    ASSERT_TRUE(shown);
    EXPECT_EQ(RowOf(*shown->GeneralPage()->WorkTypes(), u"-NEW TYPE-"), 8);
    // After the save and reopen, the undone name is still there, and '----ALL----' keeps id 5.
    ASSERT_TRUE(doc->DoFileSave());
    documents.CloseAllDocuments();

    KestrelmondeDoc* again = OpenPath(Path("walk.kstt"));
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->GetProject().workTypes->GetById(7, added));
    EXPECT_EQ(added.name, "-NEW TYPE-");
    ASSERT_TRUE(again->GetProject().workTypes->GetById(5, added));
    EXPECT_EQ(added.name, "----ALL----");
}

// NewDocument shows the type dialog. OK without a choice gives a prompt and the dialog stays open
// for the queued Cancel, so no document is made. With SCRUM chosen, the project starts with units
// of -1 and a modified page, and the status line names the missing units until some are chosen.
// The first apply clears isNew and records no step.
TEST_F(ProjectSheetTest, NewProjectAsksItsTypeAndTakesItsUnitsAtTheFirstApply) {
    // OK without a choice explains and stays; Cancel creates nothing.
    dialogs.Ok([](QDialog&) {});
    dialogs.Cancel();
    EXPECT_EQ(documents.NewDocument(), nullptr);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "Valid agile project type should be selected for the newly created project (it cannot be "
              "changed later).");
    EXPECT_EQ(dialogs.titles.front(), "Project Type");

    dialogs.Ok([](QDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("combo1041"))->setCurrentIndex(1);
    });
    auto* doc = static_cast<KestrelmondeDoc*>(documents.NewDocument());
    ASSERT_TRUE(doc);
    Project& project = doc->GetProject();
    EXPECT_EQ(project.type, ProjectTypeScrum);
    // -1 means no units are chosen, which is the case the page's validation rejects.
    EXPECT_EQ(project.units, -1);
    ChildFrame& frame = Frame(*doc);
    frame.showMaximized();
    frame.Tree()->SelectNode(frame.Tree()->topLevelItem(0));
    Idle();
    auto* sheet = dynamic_cast<ProjectPropSheet*>(frame.View()->GetSheet());
    ASSERT_TRUE(sheet);
    sheet->UpdateNow();
    ProjectGeneralPage& page = *sheet->GeneralPage();
    EXPECT_EQ(page.TypeList()->currentText(), "SCRUM");
    EXPECT_TRUE(page.IsModified());
    // A new project's page has nothing to undo yet.
    EXPECT_FALSE(sheet->UndoButton()->isEnabled());
    page.NameEdit()->setText(QStringLiteral("Fresh"));
    sheet->UpdateNow();
    EXPECT_EQ(status, u"Project tracking units should be selected.");
    page.UnitsList()->setCurrentIndex(5);
    sheet->PressApply();
    EXPECT_EQ(project.units, 5);
    EXPECT_FALSE(project.isNew);
    EXPECT_TRUE(project.undoHistory->undoStack.empty());  // the first apply records nothing
    EXPECT_EQ(project.type, ProjectTypeScrum);
}

}  // namespace
}  // namespace km::test
