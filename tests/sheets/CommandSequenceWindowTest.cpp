// Random sequences of ordinary commands in the real main window, over an XP
// file, a SCRUM file and a server document: select nodes, switch tabs, type
// into grids and General fields, Apply, Undo, Redo, the tree's Add Story,
// Add Task, Delete, Copy and Paste, filters, Save, Save As in each format, reopen, and
// changes another user stores on the server or
// another instance writes into the file. After every command no step is
// refused and no merge fails, undoing every step the history holds gives
// back the project as it was before them, a document without unsaved
// changes reads back from its storage as its model, the window's modified
// mark is the document's, and the other side's changes stay in the storage
// and reach the document once it takes its storage in, with the user's own
// edits kept.
//
// A failure names the run's seed and the commands up to it; set
// KM_SEQUENCE_SEED to replay that run, and KM_SEQUENCE_COMMANDS to make a
// run of another length than its 300 commands (long runs of 3,000 reach
// states a short one rarely does).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "PageContents.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "grid/WorkTypeGrid.h"
#include "grid/control/CGridCtrl.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/undo/SyncState.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "sheets/BasePage.h"
#include "sheets/BaseSheet.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/PropertySheets.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/TaskGeneralPage.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/application/ServerWatcher.h"
#include "shell/application/WatchedDocuments.h"
#include "shell/common/CommandIds.h"
#include "shell/common/CommandTarget.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/ribbon/RibbonBar.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/ModalDriver.h"
#include "support/PrivateUserFolders.h"

namespace km::test {

namespace {

constexpr int kCommandsPerRun = 300;

// The run's length: KM_SEQUENCE_COMMANDS where it gives a positive number.
int CommandsPerRun() {
    if (const char* given = std::getenv("KM_SEQUENCE_COMMANDS"))
        if (const long count = std::strtol(given, nullptr, 10); count > 0)
            return static_cast<int>(count);
    return kCommandsPerRun;
}

struct SequenceCase {
    const char* name;
    const char* fixture;  // a file of tests/fixtures/xml
    bool onServer;        // stored on the project service and opened from there
    // Day records of the fixture replaced by ones that no grid shows as
    // they are stored (empty when none).
    const char* records = "";
    const char* stored = "";
};

std::string CaseName(const ::testing::TestParamInfo<SequenceCase>& info) {
    return info.param.name;
}

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

// What the user can see of a project: every field a file holds, apart from
// where and when it was stored (the state against the saved copy, the
// server's revision and name) and which tabs were shown last, with the lists
// in the order of their numbers, as the tree puts them.
std::string ContentText(const Project& project) {
    Project copy;
    copy.CopyFrom(project);
    copy.SortIterationsByNumber();
    for (const auto& iteration : copy.iterations) {
        iteration->SortStoriesByNumber();
        for (const auto& story : iteration->stories)
            story->SortTasksByNumber();
    }
    RestoreSyncState(SnapshotKind::Project, copy, SyncState{});
    copy.serverTimestamp = 0;
    copy.serverDocumentName.clear();
    copy.selectedNode.clear();
    copy.taskLastActiveIndex = copy.storyLastActiveIndex = 0;
    copy.iterationLastActiveIndex = copy.projectLastActiveIndex = 0;
    std::string text;
    EXPECT_TRUE(XMLSerializer::NewDocument(&copy)->Text(true, text));
    return text;
}

// What a file of the format holds of the project: the binary format keeps
// no work types of the project's own (a task's type becomes Coding or
// Testing).
std::string StorableText(const Project& project, StorageKind kind) {
    if (kind != StorageBinary)
        return ContentText(project);
    Project copy;
    copy.CopyFrom(project);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteBinaryProject(copy, bytes));
    Project read;
    EXPECT_TRUE(ReadBinaryProject(read, bytes).ok);
    return ContentText(read);
}

// A copy of the project with every step of its history undone, as the
// window's Undo would undo them one by one.
std::string UndoneText(const Project& project, std::string& failure) {
    Project copy;
    copy.CopyFrom(project);
    UndoHistory& history = *copy.undoHistory;
    const size_t steps = history.undoStack.size();
    while (!history.undoStack.empty()) {
        int32_t page = 0, action = 0;
        Guid child;
        if (!history.Apply(false, copy, page, action, child)) {
            failure = "undoing step " + std::to_string(history.undoStack.size()) + " of " +
                      std::to_string(steps) + " failed";
            break;
        }
    }
    return ContentText(copy);
}

bool IsUndoRefusal(const std::u16string& text) {
    return text.find(u"cannot be undone") != std::u16string::npos ||
           text.find(u"cannot be redone") != std::u16string::npos;
}

bool IsFailedMerge(const std::u16string& text) {
    return text.find(u"merge of local and server changes") != std::u16string::npos;
}

// A change stored by another user or another instance: a story it added,
// or the description it gave a story or task. The commands here never edit
// descriptions, so neither change can meet an edit of the user's.
struct ForeignChange {
    Guid object;
    Guid iteration;  // the iteration that holds it
    bool addedStory = false;
    std::string text;  // the added story's name, or the description
};

Story* FindStory(const Project& project, const Guid& id) {
    for (const auto& iteration : project.iterations)
        if (StoryPtr story = iteration->FindStoryByGuid(id))
            return story.get();
    return nullptr;
}

Task* FindTask(const Project& project, const Guid& id) {
    for (const auto& iteration : project.iterations)
        for (const auto& story : iteration->stories)
            if (TaskPtr task = story->FindTaskByGuid(id))
                return task.get();
    return nullptr;
}

bool Exists(const Project& project, const Guid& id) {
    return project.FindIterationByGuid(id) || FindStory(project, id) || FindTask(project, id);
}

bool Holds(const Project& project, const ForeignChange& change) {
    if (Story* story = FindStory(project, change.object))
        return (change.addedStory ? story->name : story->description) == change.text;
    Task* task = FindTask(project, change.object);
    return task && task->description == change.text;
}

// The content with every list in the order of its GUIDs and no numbers: a
// merge puts what one side added after the objects both have, numbered on.
std::string OrderFreeText(const Project& project) {
    Project copy;
    copy.CopyFrom(project);
    const auto byGuid = [](auto& list) {
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->GetGuid() < b->GetGuid(); });
        for (auto& object : list)
            object->no = 0;
    };
    byGuid(copy.iterations);
    for (const auto& iteration : copy.iterations) {
        byGuid(iteration->stories);
        for (const auto& story : iteration->stories)
            byGuid(story->tasks);
    }
    return ContentText(copy);
}

// The project with the given changes taken out again, the descriptions as
// `before` had them.
std::string WithoutForeignChanges(const Project& project, const Project& before,
                                  const std::vector<ForeignChange>& changes) {
    Project copy;
    copy.CopyFrom(project);
    for (const ForeignChange& change : changes) {
        if (change.addedStory) {
            for (const auto& iteration : copy.iterations)
                std::erase_if(iteration->stories,
                              [&](const StoryPtr& s) { return s->GetGuid() == change.object; });
        } else if (Story* story = FindStory(copy, change.object)) {
            story->description = FindStory(before, change.object)->description;
        } else if (Task* task = FindTask(copy, change.object)) {
            task->description = FindTask(before, change.object)->description;
        }
    }
    return OrderFreeText(copy);
}

class CommandSequenceWindowTest : public ::testing::TestWithParam<SequenceCase> {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        service.StampRevisions(true);
        service.AddUser("anna", "secret1");
        service.AddUser("bert", "secret2");
        ASSERT_TRUE(folders.WriteServerOptions(server.Url()));

        path = folders.Path("project.kstt").toStdU16String();
        ASSERT_NO_FATAL_FAILURE(CopyFixture(QString::fromStdU16String(path)));
        if (GetParam().onServer) {
            ASSERT_NO_FATAL_FAILURE(StoreOnServer(QString::fromStdU16String(path)));
        }

        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
        app->InstallServerHooks();
        // The watcher's passes are the test's own commands, so that a seed
        // replays the same run.
        app->watcherTiming = {std::chrono::hours(24), std::chrono::milliseconds(50), std::chrono::hours(24)};
        InstallPropertySheets();
        prompt = std::make_unique<ScriptedPrompt>();
        QStringList arguments = {QStringLiteral("kestrelmonde")};
        if (!GetParam().onServer)
            arguments.push_back(QString::fromStdU16String(path));
        ASSERT_TRUE(app->InitInstance(arguments));
        app->GetOptions()->SetUserPassword("secret1", false);
        if (GetParam().onServer) {
            ASSERT_TRUE(OpenFromServer());
        }
        Idle();
        ASSERT_NE(Doc(), nullptr);
    }

    void TearDown() override {
        server.Stop();
        prompt.reset();
        if (app)
            app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    void CopyFixture(const QString& target) {
        QFile in(QStringLiteral(KM_FIXTURES_DIR "/xml/") + QLatin1String(GetParam().fixture));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray content = in.readAll();
        if (*GetParam().records) {
            ASSERT_EQ(content.count(GetParam().records), 1) << GetParam().records;
            content.replace(GetParam().records, GetParam().stored);
        }
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(content), content.size());
    }

    void StoreOnServer(const QString& source) {
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(serializer->LoadFile(source.toStdString(), nullptr).ok);
        project.serverDocumentName = project.name;
        project.user = {"anna", "bert"};
        std::vector<uint8_t> form;
        ASSERT_TRUE(serializer->Compress(form));
        ASSERT_GT(service.StoreAs("anna", form), 0);
        serverId = project.id;
    }

    bool OpenFromServer() {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
            if (auto* dialog = qobject_cast<OpenFromServerDlg*>(modal)) {
                dialog->DocumentList()->setCurrentRow(0);
                dialog->OnOkClicked();
            }
        });
        return app->Router().Execute(cmd::OpenFromServer) && Doc();
    }

    static void Idle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    KestrelmondeDoc* Doc() const { return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }
    BaseSheet* Sheet() const {
        KestrelmondeView* view = ViewOf(*Doc());
        return view ? dynamic_cast<BaseSheet*>(view->GetSheet()) : nullptr;
    }

    // ---- The commands ----

    std::vector<ModelObject*> Objects() const {
        Project& project = Doc()->GetProject();
        std::vector<ModelObject*> objects = {&project};
        for (const auto& iteration : project.iterations) {
            objects.push_back(iteration.get());
            for (const auto& story : iteration->stories) {
                objects.push_back(story.get());
                for (const auto& task : story->tasks)
                    objects.push_back(task.get());
            }
        }
        return objects;
    }

    template <class T>
    T Pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    }
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::string SelectNode() {
        TreeView& tree = *TreeViewOf(*Doc());
        ModelObject* object = Pick(Objects());
        QTreeWidgetItem* node = tree.NodeOf(object);
        if (!node)
            return "select a node the tree does not show";
        const std::string name = node->text(0).toStdString();
        tree.SelectNode(node);
        return "select '" + name + "'";
    }

    std::string SwitchTab() {
        BaseSheet* sheet = Sheet();
        if (!sheet)
            return "switch tab: no sheet";
        const int tab = Below(static_cast<int>(sheet->Pages().size()));
        sheet->ChangePage(tab);
        return "switch to tab " + std::to_string(tab) + " '" + sheet->Pages()[tab]->Title().toStdString() +
               "'";
    }

    QLineEdit* NameEdit() const {
        BaseSheet* sheet = Sheet();
        if (!sheet || sheet->ActivePageIndex() != 0)
            return nullptr;
        BasePage* page = sheet->Pages().front();
        if (auto* general = dynamic_cast<ProjectGeneralPage*>(page))
            return general->NameEdit();
        if (auto* general = dynamic_cast<IterationGeneralPage*>(page))
            return general->NameEdit();
        if (auto* general = dynamic_cast<StoryGeneralPage*>(page))
            return general->NameEdit();
        if (auto* general = dynamic_cast<TaskGeneralPage*>(page))
            return general->NameEdit();
        return nullptr;
    }

    std::string TypeName() {
        QLineEdit* edit = NameEdit();
        if (!edit)
            return "type a name: no General page shown";
        // Now and then with letters the older binary form's code page lacks.
        const QString name =
            (Below(4) == 0 ? QStringLiteral("Łódź %1") : QStringLiteral("Name %1")).arg(Below(1000));
        edit->setText(name);
        typed.Add(Sheet()->GetActivePage(), *edit);
        return "type the name '" + name.toStdString() + "'";
    }

    // The project's General page's Add button: a work type of the
    // project's own, which the older binary form does not keep.
    std::string AddWorkType() {
        BaseSheet* sheet = Sheet();
        auto* page = sheet ? dynamic_cast<ProjectGeneralPage*>(sheet->GetActivePage()) : nullptr;
        if (!page)
            return "add a work type: the project's General page is not shown";
        if (ForeignChangeWaitsWhereWorkTypesAreKept())
            return "add a work type: skipped, another side's change waits in a storage that keeps work "
                   "types, and the merge pairs them by number";
        sheet->UpdateNow();
        if (!page->AddButton()->isEnabled())
            return "add a work type: not enabled";
        page->AddButton()->click();
        page->WorkTypes()->EndEditing();
        return "add a work type";
    }

    std::string TypeIntoGrid() {
        BaseSheet* sheet = Sheet();
        BasePage* page = sheet ? sheet->GetActivePage() : nullptr;
        if (!page)
            return "type into a grid: no page";
        std::vector<CGridCtrl*> grids;
        for (CGridCtrl* grid : page->findChildren<CGridCtrl*>())
            if (grid->isVisible() && grid->GetRowCount() > grid->GetFixedRowCount() &&
                grid->GetColumnCount() > grid->GetFixedColumnCount())
                grids.push_back(grid);
        if (grids.empty())
            return "type into a grid: none shown";
        CGridCtrl& grid = *Pick(grids);
        const int row = grid.GetFixedRowCount() + Below(grid.GetRowCount() - grid.GetFixedRowCount());
        const int col =
            grid.GetFixedColumnCount() + Below(grid.GetColumnCount() - grid.GetFixedColumnCount());
        const QString text = Doc()->GetProject().IsXP()
                                 ? Pick<QString>({"0", "1", "2.5", "0.3333", "4"})
                                 : Pick<QString>({"1/2", "0/0", "2.5/1", "3", "0.3333/1"});
        const std::string what = "type '" + text.toStdString() + "' into cell " + std::to_string(row) + "," +
                                 std::to_string(col) + " of a grid";
        grid.SetFocusCell(row, col);
        grid.setFocus();
        typed.Add(page, grid, row, col);
        for (QChar c : text) {
            QWidget* editor = CellEditor(grid);
            if (!editor && c != text.front())
                return what + ", which no editor took";
            QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(editor ? editor : static_cast<QWidget*>(&grid), &press);
            QApplication::processEvents();
        }
        if (QWidget* editor = CellEditor(grid)) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(editor, &enter);
        }
        return what;
    }

    static QWidget* CellEditor(CGridCtrl& grid) {
        const CCellID focus = grid.GetFocusCell();
        CGridCellBase* cell = grid.GetCell(focus.row, focus.col);
        return cell && cell->IsEditing() ? cell->GetEditWnd() : nullptr;
    }

    std::string PressApply() {
        BaseSheet* sheet = Sheet();
        if (!sheet)
            return "Apply: no sheet";
        sheet->UpdateNow();
        if (!sheet->ApplyButton()->isEnabled())
            return "Apply: not enabled";
        sheet->ApplyButton()->click();
        return "Apply";
    }

    std::string PressPageUndo() {
        BaseSheet* sheet = Sheet();
        if (!sheet)
            return "the page's Undo: no sheet";
        sheet->UpdateNow();
        if (!sheet->UndoButton()->isEnabled())
            return "the page's Undo: not enabled";
        sheet->UndoButton()->click();
        return "the page's Undo";
    }

    // The tree's context menu on the selected node.
    std::string TreeCommand() {
        TreeView& tree = *TreeViewOf(*Doc());
        struct Named {
            int id;
            const char* name;
        };
        // Deleting is enabled on almost every node and adding on few: listed
        // once against the others' twice, so that projects keep their
        // objects.
        const Named command = Pick<Named>({{treecmd::AddStory, "Add Story"},
                                           {treecmd::AddStory, "Add Story"},
                                           {treecmd::AddTask, "Add Task"},
                                           {treecmd::AddTask, "Add Task"},
                                           {treecmd::Copy, "Copy"},
                                           {treecmd::Paste, "Paste"},
                                           {treecmd::Paste, "Paste"},
                                           {treecmd::Delete, "Delete"}});
        const std::string what = std::string("the tree's ") + command.name;
        CommandUpdate ui;
        if (!tree.currentItem() || !tree.OnUpdateCommand(command.id, ui) || !ui.enabled)
            return what + ": not enabled";
        const std::string on = " on '" + tree.currentItem()->text(0).toStdString() + "'";
        tree.OnCommand(command.id);
        return what + on;
    }

    std::string Run(int id, const char* name) {
        return std::string(name) + (app->Router().Execute(id) ? "" : ": not enabled");
    }

    // The merge pairs work types by number and asks about a list that grew
    // on one side only: while another side's change waits in a storage that
    // keeps work types (XML, the server), the document gains or loses none.
    bool ForeignChangeWaitsWhereWorkTypesAreKept() const {
        return !foreign.empty() && Doc()->GetStorageKind() != StorageBinary;
    }

    // The window's Undo or Redo, left out as Add is when its step would
    // take back or bring back a work type (tried on a copy of the project).
    std::string UndoOrRedo(bool redo) {
        const char* name = redo ? "Redo" : "Undo";
        if (ForeignChangeWaitsWhereWorkTypesAreKept()) {
            const Project& project = Doc()->GetProject();
            Project copy;
            copy.CopyFrom(project);
            int32_t page = 0, action = 0;
            Guid child;
            if (copy.undoHistory->Apply(redo, copy, page, action, child) &&
                copy.workTypes->GetCount() != project.workTypes->GetCount())
                return std::string(name) +
                       ": skipped, its step adds or removes a work type while another side's change waits "
                       "in a storage that keeps work types, and the merge pairs them by number";
        }
        return Run(redo ? cmd::Redo : cmd::Undo, name);
    }

    std::string ChangeFilter() {
        RibbonBar& ribbon = *app->GetMainFrame()->GetRibbonBar();
        switch (Below(3)) {
            case 0: {
                QCheckBox& box = *ribbon.FindCheckBox(cmd::LastDayOnly);
                box.click();
                return std::string("Show Last Day only ") + (box.isChecked() ? "on" : "off");
            }
            case 1: return Choose(*ribbon.FindComboBox(cmd::WorkTypeFilter), "work type");
            default: return Choose(*ribbon.FindComboBox(cmd::WorkStatusFilter), "work status");
        }
    }

    std::string Choose(QComboBox& combo, const std::string& filter) {
        if (combo.count() == 0)
            return filter + " filter: empty";
        const int index = Below(combo.count());
        combo.setCurrentIndex(index);
        emit combo.activated(index);
        return filter + " filter '" + combo.itemText(index).toStdString() + "'";
    }

    std::string SaveAs() {
        const std::u16string target =
            folders.Path("saved").toStdU16String() + Pick<std::u16string>({u".kstt", u".kstz", u".qvl"});
        Doc()->chooseSavePath = [target] { return std::optional<std::u16string>(target); };
        return Run(cmd::FileSaveAs, "Save As") + " " + QString::fromStdU16String(target).toStdString();
    }

    // Save As .qvl with the loss question answered at random: it comes
    // exactly when the form cannot hold the document; No leaves the file (or
    // its absence) and the document as they were, Yes leaves the document
    // as the file holds it.
    std::string SaveAsBinary() {
        KestrelmondeDoc& doc = *Doc();
        if ((Sheet() && Sheet()->IsActivePageModified()) || TreeViewOf(doc)->IsSelectedNodeNew())
            return "Save As .qvl: skipped, the page holds edits the save would ask about first";
        const QString target = folders.Path(QStringLiteral("binary-%1.qvl").arg(Below(2)));
        const bool lossy = !FindBinaryFormatLoss(doc.GetProject()).Empty();
        const bool yes = !lossy || Below(2) == 0;
        QFile file(target);
        const bool existed = file.exists();
        const QByteArray bytes = existed && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        const std::string content = ContentText(doc.GetProject());
        const bool modified = doc.IsModified();
        const std::u16string where = doc.GetPathName();
        const StorageKind kind = doc.GetStorageKind();
        const size_t shown = prompt->shown.size();
        if (lossy)
            prompt->Answer(yes ? PromptAnswer::Yes : PromptAnswer::No);
        doc.chooseSavePath = [t = target.toStdU16String()] { return std::optional<std::u16string>(t); };
        const std::string what =
            Run(cmd::FileSaveAs, "Save As") + " " + target.toStdString() +
            (lossy ? (yes ? ", the loss accepted" : ", the loss refused") : ", nothing lost");
        size_t asked = 0;
        for (size_t n = shown; n < prompt->shown.size(); ++n)
            asked += prompt->shown[n].text.find(u"old binary form (.qvl)") != std::u16string::npos;
        EXPECT_EQ(asked, lossy ? 1u : 0u) << what;
        if (!yes) {
            EXPECT_EQ(file.exists(), existed) << what;
            if (existed && file.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(file.readAll(), bytes) << what;
            }
            EXPECT_EQ(ContentText(doc.GetProject()), content) << what;
            EXPECT_EQ(doc.IsModified(), modified) << what;
            EXPECT_EQ(doc.GetPathName(), where) << what;
            EXPECT_EQ(doc.GetStorageKind(), kind) << what;
            return what;
        }
        EXPECT_EQ(doc.GetPathName(), target.toStdU16String()) << what;
        EXPECT_FALSE(doc.IsModified()) << what;
        KestrelmondeDoc reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(target.toStdU16String())) << what;
        EXPECT_EQ(ContentText(reopened.GetProject()), ContentText(doc.GetProject())) << what;
        return what;
    }

    // Closes the document, answering the save question at random, and
    // opens it again from where it is stored.
    std::string Reopen() {
        KestrelmondeDoc* doc = Doc();
        const bool onServer = doc->GetStorageKind() == StorageServer;
        const std::u16string where = doc->GetPathName();
        std::string what = "close and reopen";
        const bool pageEdited = Sheet() && Sheet()->IsActivePageModified();
        if (doc->IsModified() && !pageEdited) {
            const bool save = Below(2) == 0;
            prompt->Answer(save ? PromptAnswer::Yes : PromptAnswer::No);
            what += save ? ", saving" : ", discarding the changes";
        }
        if (!app->Documents().CloseDocument(doc))
            return what + ": the close was refused";
        Idle();
        if (onServer) {
            if (!OpenFromServer())
                return what + ": the server document did not open";
        } else if (!app->Documents().OpenDocumentFile(where)) {
            return what + ": the file did not open";
        }
        baseline = ContentText(Doc()->GetProject());
        return what;
    }

    // Undoes every step through the window, then redoes them.
    std::string UndoAndRedoAll() {
        if (TreeViewOf(*Doc())->IsSelectedNodeNew())
            return "undo all steps: a new node is held";
        Project& project = Doc()->GetProject();
        const std::string before = ContentText(project);
        const size_t steps = project.undoHistory->undoStack.size();
        size_t undone = 0;
        for (; undone < steps && app->Router().Execute(cmd::Undo); ++undone)
            Idle();
        if (project.undoHistory->undoStack.empty()) {
            EXPECT_EQ(ContentText(project), baseline) << "every step undone in the window";
        }
        size_t redone = 0;
        for (; redone < undone && app->Router().Execute(cmd::Redo); ++redone)
            Idle();
        if (redone == steps) {
            EXPECT_EQ(ContentText(project), before) << "every step redone in the window";
        }
        return "undo all " + std::to_string(steps) + " steps and redo them";
    }

    // ---- Changes from the other side ----

    // Where the document is stored, as the other side reaches it.
    std::u16string StorageKey() {
        KestrelmondeDoc& doc = *Doc();
        if (doc.GetStorageKind() == StorageServer)
            return u"server:" + QString::fromStdString(GuidToString(doc.GetProject().id)).toStdU16String();
        return doc.GetPathName();
    }

    // Empty when the project has no iteration to change.
    std::string ChangeAsTheOtherSide(Project& project) {
        if (project.iterations.empty())
            return {};
        const std::string text = "Foreign " + std::to_string(++foreignCount);
        struct Described {
            Guid object, iteration;
            std::string name;
        };
        std::vector<Described> described;
        for (const auto& iteration : project.iterations)
            for (const auto& story : iteration->stories) {
                described.push_back({story->GetGuid(), iteration->GetGuid(), "story '" + story->name + "'"});
                for (const auto& task : story->tasks)
                    described.push_back({task->GetGuid(), iteration->GetGuid(), "task '" + task->name + "'"});
            }
        if (described.empty() || Below(3) == 0) {
            Iteration& iteration = *Pick(project.iterations);
            StoryPtr story = iteration.AddStory("F" + std::to_string(foreignCount));
            story->name = text;
            foreign.push_back({story->GetGuid(), iteration.GetGuid(), true, text});
            return "adds the story '" + text + "' to '" + iteration.name + "'";
        }
        const Described chosen = Pick(described);
        const Guid id = chosen.object;
        if (Story* story = FindStory(project, id))
            story->description = text;
        else
            FindTask(project, id)->description = text;
        // A later description replaces an earlier one.
        std::erase_if(foreign, [&](const ForeignChange& c) { return c.object == id && !c.addedStory; });
        foreign.push_back({id, chosen.iteration, false, text});
        return "describes " + chosen.name + " as '" + text + "'";
    }

    // The merge pairs work types by number and takes a list that grew on
    // one side only for a conflict, which it asks about. A storage that
    // keeps work types (XML, the server) therefore meets a work type added
    // and not yet stored, beside another side's change, with that question;
    // the older binary form keeps none, and its save merges what it holds.
    static constexpr const char* kAddedWorkTypesSkipped =
        "another instance: skipped, the document holds a work type its storage does not, and the merge "
        "pairs work types by number";
    bool MergeMeetsAddedWorkTypes(const Project& stored) {
        KestrelmondeDoc& doc = *Doc();
        return doc.GetStorageKind() != StorageBinary &&
               doc.GetProject().workTypes->GetCount() != stored.workTypes->GetCount();
    }

    // Bert stores a change on the server, or another instance of the
    // program writes one into the file; the watcher then makes a pass.
    std::string StoreForeignChange() {
        KestrelmondeDoc& doc = *Doc();
        if (doc.GetPathName().empty() && doc.GetStorageKind() != StorageServer)
            return "another instance: the document has no file";
        const std::u16string where = StorageKey();
        if (!foreign.empty() && where != foreignWhere)
            foreign.clear();
        foreignWhere = where;
        if (doc.GetStorageKind() != StorageServer) {
            KestrelmondeDoc other;
            if (!other.OnOpenDocument(doc.GetPathName()))
                return "another instance: the file did not open";
            if (MergeMeetsAddedWorkTypes(other.GetProject()))
                return kAddedWorkTypesSkipped;
            const std::string what = ChangeAsTheOtherSide(other.GetProject());
            if (what.empty())
                return "another instance: no iteration to change";
            EXPECT_TRUE(other.SaveProjectToFile(doc.GetPathName(), other.GetStorageKind())) << what;
            return "another instance " + what;
        }
        const std::string key = GuidToString(doc.GetProject().id);
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        EXPECT_TRUE(serializer->Decompress(service.Documents().at(key).bytes).ok);
        if (MergeMeetsAddedWorkTypes(project))
            return kAddedWorkTypesSkipped;
        const std::string change = ChangeAsTheOtherSide(project);
        if (change.empty())
            return "bert: no iteration to change";
        const std::string what = "bert " + change;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(serializer->Compress(bytes));
        EXPECT_GT(service.StoreAs("bert", bytes), 0);

        // The watcher's pass and the idle handling that follows it; the
        // question it asks is answered Yes.
        Project before;
        before.CopyFrom(doc.GetProject());
        const bool modifiedBefore = doc.IsModified();
        std::stop_source stop;
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        for (int i = 0; i < 10; ++i)
            Idle();
        if (Doc() == &doc && doc.GetProject().serverTimestamp == service.Documents().at(key).revision) {
            EXPECT_EQ(WithoutForeignChanges(doc.GetProject(), before, foreign), OrderFreeText(before))
                << "the user's own edits after the merge";
            EXPECT_EQ(doc.IsModified(), modifiedBefore) << "the modified mark after the merge";
            return what + ", merged";
        }
        return what + ", not merged yet";
    }

    // The other side's changes stay in the storage, and once the document
    // has taken its storage in, it holds them.
    bool CheckForeignChanges() {
        if (foreign.empty())
            return true;
        KestrelmondeDoc& doc = *Doc();
        if (StorageKey() != foreignWhere) {
            foreign.clear();
            return true;
        }
        // What the other side changed in an object the user deleted goes
        // with it at the merge (deletion wins over edits). An undo can bring
        // the object back, so the change waits until the storage is taken
        // in; only the changes of objects the document holds are checked.
        const Project& model = doc.GetProject();
        std::vector<ForeignChange> held;
        std::copy_if(foreign.begin(), foreign.end(), std::back_inserter(held),
                     [&](const ForeignChange& change) {
                         return model.FindIterationByGuid(change.iteration) &&
                                (change.addedStory || Exists(model, change.object));
                     });
        Project stored;
        bool takenIn = false;
        if (doc.GetStorageKind() == StorageServer) {
            const auto document = service.Documents().at(GuidToString(doc.GetProject().id));
            EXPECT_TRUE(XMLSerializer::NewDocument(&stored)->Decompress(document.bytes).ok);
            takenIn = doc.GetProject().serverTimestamp == document.revision;
        } else {
            KestrelmondeDoc reopened;
            EXPECT_TRUE(reopened.OnOpenDocument(doc.GetPathName()));
            stored.CopyFrom(reopened.GetProject());
            takenIn = !doc.IsModified() &&
                      ContentText(stored) == StorableText(doc.GetProject(), doc.GetStorageKind());
        }
        for (const ForeignChange& change : held) {
            EXPECT_TRUE(Holds(stored, change)) << "'" << change.text << "' kept in the storage";
            if (takenIn) {
                EXPECT_TRUE(Holds(doc.GetProject(), change)) << "'" << change.text << "' taken in";
            }
        }
        if (takenIn)
            foreign.clear();
        return foreign.empty();
    }

    std::string RandomCommand() {
        struct Weighted {
            int weight;
            std::function<std::string()> command;
        };
        const std::vector<Weighted> commands = {
            {18, [&] { return SelectNode(); }},
            {14, [&] { return SwitchTab(); }},
            {9, [&] { return TypeName(); }},
            {2, [&] { return AddWorkType(); }},
            {16, [&] { return TypeIntoGrid(); }},
            {14, [&] { return PressApply(); }},
            {2, [&] { return PressPageUndo(); }},
            {8, [&] { return UndoOrRedo(false); }},
            {5, [&] { return UndoOrRedo(true); }},
            {4, [&] { return ChangeFilter(); }},
            {4, [&] { return Run(cmd::FileSave, "Save"); }},
            {2, [&] { return SaveAs(); }},
            {2, [&] { return SaveAsBinary(); }},
            {1, [&] { return Reopen(); }},
            {2, [&] { return UndoAndRedoAll(); }},
            {3, [&] { return StoreForeignChange(); }},
            {5, [&] { return TreeCommand(); }},
        };
        int total = 0;
        for (const Weighted& c : commands)
            total += c.weight;
        int n = Below(total);
        for (const Weighted& c : commands) {
            if (n < c.weight)
                return c.command();
            n -= c.weight;
        }
        return {};
    }

    // ---- The invariants ----

    // The stored copy of a document without unsaved changes, read back.
    std::string StoredText() {
        KestrelmondeDoc& doc = *Doc();
        if (doc.GetStorageKind() == StorageServer) {
            Project stored;
            XMLSerializerPtr serializer = XMLSerializer::NewDocument(&stored);
            EXPECT_TRUE(serializer->Decompress(service.Documents().at(GuidToString(serverId)).bytes).ok);
            // As an open from the server takes it in.
            NormaliseDayRecords(stored, false);
            return ContentText(stored);
        }
        KestrelmondeDoc reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(doc.GetPathName()));
        return ContentText(reopened.GetProject());
    }

    void CheckInvariants() {
        for (; seenMessages < prompt->shown.size(); ++seenMessages) {
            const std::u16string& text = prompt->shown[seenMessages].text;
            EXPECT_FALSE(IsUndoRefusal(text)) << prompt->Text(seenMessages);
            EXPECT_FALSE(IsFailedMerge(text)) << prompt->Text(seenMessages);
        }
        KestrelmondeDoc& doc = *Doc();
        const bool modified = doc.IsModified();
        EXPECT_EQ(app->Documents().FrameOf(&doc)->isWindowModified(), modified)
            << "the document window's mark";
        EXPECT_EQ(app->GetMainFrame()->isWindowModified(), modified) << "the main window's mark";

        Project& project = doc.GetProject();
        const std::string now = ContentText(project);
        // While the tree holds a new node unapplied, its parent's image holds
        // it already and the window allows no undo (leaving the node asks to
        // apply or drop it).
        const bool additionHeld = TreeViewOf(doc)->IsSelectedNodeNew();
        if (additionHeld) {
        } else if (project.undoHistory->undoStack.empty()) {
            baseline = now;
        } else {
            std::string failure;
            EXPECT_EQ(UndoneText(project, failure), baseline) << "every step undone";
            EXPECT_EQ(failure, "");
        }
        // A change of the other side's that the document has not taken in
        // yet makes its storage differ from it.
        const bool upToDate = CheckForeignChanges();
        if (!modified && upToDate && !doc.GetPathName().empty()) {
            EXPECT_EQ(StoredText(), StorableText(project, doc.GetStorageKind()))
                << "a document without unsaved changes against its storage";
        }
        ExpectShownPageAsNew(doc, typed);
    }

    PrivateUserFolders folders;
    ProjectServiceFake service;
    LoopbackHttpServer server{service.Handler()};
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::u16string path;
    Guid serverId;
    std::mt19937 random;
    std::string baseline;
    size_t seenMessages = 0;
    std::vector<ForeignChange> foreign;  // stored by the other side, not yet taken in
    std::u16string foreignWhere;         // where they were stored
    int foreignCount = 0;
    TypedPlaces typed;  // on the pages, for the shown page's check
};

TEST_P(CommandSequenceWindowTest, EveryStepUndoesAndEverySaveReadsBack) {
    unsigned seed = std::random_device{}();
    if (const char* fixed = std::getenv("KM_SEQUENCE_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    random.seed(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with KM_SEQUENCE_SEED=" + std::to_string(seed) +
                 ")");
    baseline = ContentText(Doc()->GetProject());
    {
        SCOPED_TRACE("right after the open");
        CheckInvariants();
    }
    std::string log;
    const int commands = CommandsPerRun();
    for (int i = 0; i < commands && !HasFailure(); ++i) {
        log += "\n  " + std::to_string(i) + ": ";
        SCOPED_TRACE("commands so far:" + log + "...");
        const std::string command = RandomCommand();
        log += command;
        Idle();
        SCOPED_TRACE("command " + std::to_string(i) + ": " + command);
        // The first broken invariant is the one to read: the loop stops.
        CheckInvariants();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CommandSequenceWindowTest,
    ::testing::Values(
        // A running total finer than its cell shows.
        SequenceCase{"XP", "timegrid-xp.kstt", false,
                     R"(<day index="0" done="0"/><day index="1" done="1"/><day index="2" done="1"/>)",
                     R"(<day index="0" done="0"/><day index="1" done="1.3333"/><day index="2" done="1"/>)"},
        // A change request's day before its date with a to-do of its own,
        // which its empty cell does not show.
        SequenceCase{"SCRUM", "timegrid-scrum.kstt", false,
                     R"(<day index="1" doneDuringDay="0" todo="0"/><day index="2" doneDuringDay="2")",
                     R"(<day index="1" doneDuringDay="0" todo="3"/><day index="2" doneDuringDay="2")"},
        SequenceCase{"XPWithBudget", "iteration-with-budget-day.kstt", false},
        // The same records stored on the server.
        SequenceCase{"ServerDocument", "timegrid-scrum.kstt", true,
                     R"(<day index="1" doneDuringDay="0" todo="0"/><day index="2" doneDuringDay="2")",
                     R"(<day index="1" doneDuringDay="0" todo="3"/><day index="2" doneDuringDay="2")"}),
    CaseName);

}  // namespace

}  // namespace km::test
