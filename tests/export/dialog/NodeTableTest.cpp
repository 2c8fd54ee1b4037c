// Names that are not regular files, met as a project, a save target, an
// export target or the options file: a named pipe, a character device, a
// socket, a link to /dev/zero and a folder. Every open (command line, Open
// dialog, recent list, drop, another instance's request), save, Save As,
// export and options load or write ends, tells the file and what it is,
// and leaves the node as it was. Each case runs under a watchdog far above
// its time, so a case that blocks fails instead of hanging the run.
#include "ExportTestTools.h"
#include "core/Options.h"
#include "core/TextEncoding.h"
#include "export/dialog/ExcelExportDlg.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/BasePage.h"
#include "sheets/BaseSheet.h"
#include "sheets/PropertySheets.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/ModalDriver.h"
#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace km {
namespace {

using namespace test;

// Ends the whole program, naming the case, when a case has not ended in
// its bound: a blocked open never returns, so no assertion could tell it.
class Watchdog {
public:
    explicit Watchdog(std::string name) : name_(std::move(name)), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, std::chrono::seconds(120), [this] { return done_; })) {
            std::fprintf(stderr, "\nThe case '%s' did not end within 120 s.\n", name_.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    std::string name_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

enum class Node { NamedPipe, CharacterDevice, Socket, LinkToZero, Folder };

const char* NodeName(Node node) {
    switch (node) {
        case Node::NamedPipe: return "NamedPipe";
        case Node::CharacterDevice: return "CharacterDevice";
        case Node::Socket: return "Socket";
        case Node::LinkToZero: return "LinkToZero";
        case Node::Folder: return "Folder";
    }
    return "";
}

void PrintTo(Node node, std::ostream* out) {
    *out << NodeName(node);
}

// What the message says the name is.
const char* NodeWords(mode_t type) {
    switch (type) {
        case S_IFIFO: return "Is a named pipe, not a file";
        case S_IFCHR: return "Is a character device, not a file";
        case S_IFSOCK: return "Is a socket, not a file";
        case S_IFDIR: return "Is a folder, not a file";
        default: return "?";
    }
}

// The type of the name itself and of what it leads to.
struct NodeState {
    mode_t own = 0, reached = 0;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const NodeState&) const = default;
};

NodeState StateOf(const std::string& path) {
    NodeState state;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        state.own = info.st_mode & S_IFMT;
    if (::stat(path.c_str(), &info) == 0) {
        state.reached = info.st_mode & S_IFMT;
        state.device = info.st_dev;
        state.inode = info.st_ino;
    }
    return state;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

// Makes one node of the kind at `path`. A link's write target is a private
// node of ours (a device as root, else a named pipe): the system's own
// /dev/zero is only ever read through the link, never written through it.
testing::AssertionResult MakeNode(Node node, const std::string& path, bool forWriting) {
    const auto failed = [&](const char* what) {
        return testing::AssertionFailure() << what << " " << path << ": " << std::strerror(errno);
    };
    switch (node) {
        case Node::NamedPipe:
            if (::mkfifo(path.c_str(), 0600) != 0)
                return failed("mkfifo");
            break;
        case Node::CharacterDevice:
            // The null device's numbers, as a node of our own.
            if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
                return failed("mknod");
            break;
        case Node::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path)
                return testing::AssertionFailure() << "socket path too long: " << path;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0)
                return failed("socket");
            const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(fd);  // the name stays, with no one behind it
            if (bound != 0)
                return failed("bind");
            break;
        }
        case Node::LinkToZero: {
            std::string target = "/dev/zero";
            if (forWriting) {
                target = path + ".target";
                std::filesystem::remove(target);
                const testing::AssertionResult made =
                    MakeNode(IsRoot() ? Node::CharacterDevice : Node::NamedPipe, target, false);
                if (!made)
                    return made;
            }
            if (::symlink(target.c_str(), path.c_str()) != 0)
                return failed("symlink");
            break;
        }
        case Node::Folder:
            if (::mkdir(path.c_str(), 0700) != 0)
                return failed("mkdir");
            break;
    }
    return testing::AssertionSuccess();
}

class NodeTableTest : public ::testing::TestWithParam<Node> {
protected:
    void SetUp() override {
        if (GetParam() == Node::CharacterDevice && !IsRoot())
            GTEST_SKIP() << "mknod needs root: the device rows run where the tests run as root (CI)";
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        previousChooser_ = ExcelExportDlg::SetSavePathChooser(
            [this](const QString&, const QString&, const QString&) -> std::optional<std::u16string> {
                return Utf8ToWide(exportTarget_);
            });
    }
    void TearDown() override {
        StopApp();
        ExcelExportDlg::SetSavePathChooser(previousChooser_);
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    void StartApp(const std::string& file) {
        app = std::make_unique<KestrelmondeApp>();
        InstallPropertySheets();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().watchServerDocuments = [](std::stop_token) {};
        app->Hooks().checkForNewVersion = [] { return false; };
        // The start installs the application's own prompt: ours goes on top
        // of it, before a file named on the command line is opened.
        scripted.emplace();
        QStringList arguments{"kestrelmonde"};
        if (!file.empty())
            arguments.push_back(QString::fromStdString(file));
        ASSERT_TRUE(app->InitInstance(arguments));
        QApplication::processEvents();
    }
    void StopApp() {
        scripted.reset();
        if (app)
            app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
    }

    // The name of a case: node × action, for the watchdog and the failures.
    std::string Case(const char* action) const { return std::string(NodeName(GetParam())) + " x " + action; }

    // A fresh node named `name` in the test's folder.
    std::string Make(const std::string& name, bool forWriting) {
        const std::string path = folder.File(name);
        EXPECT_TRUE(MakeNode(GetParam(), path, forWriting));
        return path;
    }

    // The last message names the file and what it is; the node is as it was.
    void ExpectRefused(const std::string& action, const std::string& path, const NodeState& before,
                       size_t shownBefore) {
        SCOPED_TRACE(Case(action.c_str()));
        EXPECT_EQ(StateOf(path), before) << "the node changed";
        ASSERT_GT(scripted->shown.size(), shownBefore) << "nothing was told";
        const std::string text = scripted->Text(scripted->shown.size() - 1);
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(NodeWords(before.reached)), std::string::npos) << text;
        EXPECT_EQ(text.find("saved successfully"), std::string::npos) << text;
    }

    KestrelmondeDoc* ActiveDocument() const {
        return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument());
    }

    // Each way a file is opened in the running window.
    void OpenEachWay() {
        const std::string path = Make("node.kstt", false);
        const NodeState before = StateOf(path);
        const size_t documents = app->Documents().Documents().size();
        const auto refused = [&](const char* action, const std::function<void()>& open) {
            const size_t shown = scripted->shown.size();
            {
                Watchdog watchdog(Case(action));
                open();
                QApplication::processEvents();
            }
            EXPECT_EQ(app->Documents().Documents().size(), documents) << Case(action);
            ExpectRefused(action, path, before, shown);
        };
        refused("Open", [&] {
            bool keptByDialog = false;
            ModalDriver driver;
            driver.Then([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                dialog->selectFile(QString::fromStdString(path));
                static_cast<QDialog*>(dialog)->accept();
                // The dialog itself goes into a folder instead of handing it
                // out; the other ways below hand it to the open.
                if (dialog->isVisible()) {
                    keptByDialog = true;
                    dialog->reject();
                }
            });
            app->Router().Execute(cmd::FileOpen);
            EXPECT_TRUE(driver.Done());
            if (keptByDialog) {
                EXPECT_EQ(GetParam(), Node::Folder);
                // Told the same way as every other open, for the check.
                app->GetMainFrame()->OnExecute(MainFrame::MakeOpenCommand(QString::fromStdString(path)));
            }
        });
        refused("recent list", [&] {
            app->GetRecentFileList()->Add(Utf8ToWide(path));
            app->GetMainFrame()->RefreshRecentFiles();
            app->Router().UpdateAll();
            app->Router().Execute(cmd::FileMruFirst);
        });
        refused("drop", [&] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
            app->GetMainFrame()->OpenDroppedFiles(data);
        });
        refused("another instance's request", [&] {
            app->GetMainFrame()->OnExecute(MainFrame::MakeOpenCommand(QString::fromStdString(path)));
        });
    }

    // The iteration's Stories tab, which exports, from the tree.
    void ShowExportingTab() {
        KestrelmondeDoc& document = *ActiveDocument();
        TreeView& tree = *TreeViewOf(document);
        tree.SelectNode(tree.NodeOf(document.GetProject().iterations[0].get()));
        QApplication::processEvents();
        auto* sheet = dynamic_cast<BaseSheet*>(ViewOf(document)->GetSheet());
        ASSERT_NE(sheet, nullptr);
        for (size_t i = 0; i < sheet->Pages().size(); ++i) {
            if (sheet->Pages()[i]->Title() == "Stories") {
                ASSERT_TRUE(sheet->ChangePage(static_cast<int>(i)));
            }
        }
        QApplication::processEvents();
        ASSERT_TRUE(sheet->GetActivePage()->CanExport());
    }

    void Export(const char* action, int command, const std::string& name) {
        exportTarget_ = Make(name, true);
        const NodeState before = StateOf(exportTarget_);
        const size_t shown = scripted->shown.size();
        {
            Watchdog watchdog(Case(action));
            QWidget* main = app->GetMainFrame();
            main->activateWindow();
            QApplication::setActiveWindow(main);
            TreeViewOf(*ActiveDocument())->setFocus();
            app->Router().UpdateAll();
            EXPECT_TRUE(app->Router().Action(command)->isEnabled());
            app->Router().Execute(command);
            QApplication::processEvents();
        }
        ExpectRefused(action, exportTarget_, before, shown);
    }

    void SaveAs(const std::string& name) {
        const std::string path = Make(name, true);
        const NodeState before = StateOf(path);
        KestrelmondeDoc& document = *ActiveDocument();
        document.chooseSavePath = [&path] { return std::optional<std::u16string>(Utf8ToWide(path)); };
        const std::u16string kept = document.GetPathName();
        const size_t shown = scripted->shown.size();
        {
            Watchdog watchdog(Case("Save As"));
            app->Router().Execute(cmd::FileSaveAs);
            QApplication::processEvents();
        }
        EXPECT_EQ(document.GetPathName(), kept);
        ExpectRefused("Save As", path, before, shown);
    }

    // The open document's own file replaced by the node, then saved.
    void Save(const std::string& project) {
        KestrelmondeDoc& document = *ActiveDocument();
        // The save would otherwise take a missing name for a new file.
        document.chooseSavePath = [&project] { return std::optional<std::u16string>(Utf8ToWide(project)); };
        ASSERT_EQ(::unlink(project.c_str()), 0);
        ASSERT_TRUE(MakeNode(GetParam(), project, true));
        const NodeState before = StateOf(project);
        document.SetModifiedFlag(true);
        app->Router().UpdateAll();
        const size_t shown = scripted->shown.size();
        {
            Watchdog watchdog(Case("Save"));
            app->Router().Execute(cmd::FileSave);
            QApplication::processEvents();
        }
        EXPECT_TRUE(document.IsModified()) << "reported as saved";
        ExpectRefused("Save", project, before, shown);
    }

    // The options file as the node: the load ends with the defaults and
    // leaves the node (at its name, or set aside as a broken file is); a
    // write over it is refused.
    void OptionsFile() {
        const std::string path = Options::FilePath();
        std::filesystem::remove_all(path);
        ASSERT_TRUE(MakeNode(GetParam(), path, true));
        const NodeState before = StateOf(path);
        Options options;
        {
            Watchdog watchdog(Case("options load"));
            options.Load();
        }
        EXPECT_EQ(options.GetLanguage(), Options::GetDefaultLanguage()) << Case("options load");
        bool found = StateOf(path) == before;
        const std::filesystem::path data = std::filesystem::path(path).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(data))
            found = found || (entry.path().filename().string().starts_with("options.xml.broken") &&
                              StateOf(entry.path().string()) == before);
        EXPECT_TRUE(found) << Case("options load") << ": the node is gone";

        std::filesystem::remove_all(path);
        ASSERT_TRUE(MakeNode(GetParam(), path, true));
        const NodeState again = StateOf(path);
        {
            Watchdog watchdog(Case("options write"));
            EXPECT_FALSE(options.Save()) << Case("options write");
        }
        EXPECT_EQ(StateOf(path), again) << Case("options write");
    }

    PrivateUserFolders folders;
    TempFolder folder;
    std::unique_ptr<KestrelmondeApp> app;
    std::optional<ScriptedPrompt> scripted;

private:
    std::string exportTarget_;
    ExcelExportDlg::SavePathChooser previousChooser_;
};

TEST_P(NodeTableTest, EveryOpenSaveExportAndOptionsFileEndsTellsTheFileAndLeavesTheNode) {
    // From the command line: the window comes up without a document.
    {
        const std::string path = Make("start.kstt", false);
        const NodeState before = StateOf(path);
        {
            Watchdog watchdog(Case("command line"));
            ASSERT_NO_FATAL_FAILURE(StartApp(path));
        }
        EXPECT_EQ(ActiveDocument(), nullptr);
        ExpectRefused("command line", path, before, 0);
        StopApp();
    }

    const std::string project = folder.File("project.kstt");
    // Run as another user, the table reads the copy its parent made where
    // that user may read it: the source tree may be the parent's alone.
    const char* fixture = std::getenv("KM_NODE_TABLE_FIXTURE");
    std::filesystem::copy_file(
        fixture ? std::string(fixture) : std::string(KM_FIXTURES_DIR) + "/xml/project-xp.kstt", project);
    ASSERT_NO_FATAL_FAILURE(StartApp(project));
    ASSERT_NE(ActiveDocument(), nullptr);
    OpenEachWay();
    SaveAs("node.qvl");
    ASSERT_NO_FATAL_FAILURE(ShowExportingTab());
    Export(".ods export", cmd::ExportOds, "node.ods");
    Export(".xlsx export", cmd::ExportExcel, "node.xlsx");
    Save(project);
    StopApp();

    OptionsFile();
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeTableTest,
                         ::testing::Values(Node::NamedPipe, Node::CharacterDevice, Node::Socket,
                                           Node::LinkToZero, Node::Folder),
                         [](const auto& info) { return std::string(NodeName(info.param)); });

// The same table as a user who is not root (the product never needs root):
// run once in a child under a throwaway uid, where the device row skips.
TEST(NodeTableAsAnotherUser, TheRowsWithoutADeviceEndAndLeaveTheNodes) {
    if (!IsRoot())
        GTEST_SKIP() << "not root: the table above ran as this user already";
    if (std::getenv("KM_NODE_TABLE_CHILD"))
        GTEST_SKIP() << "the child itself";
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo::exists(setpriv))
        GTEST_SKIP() << "no setpriv on this machine";
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString fixture = shared.filePath("project-xp.kstt");
    ASSERT_TRUE(QFile::copy(KM_FIXTURES_DIR "/xml/project-xp.kstt", fixture));
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(fixture).constData(), 0644), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KM_NODE_TABLE_CHILD", "1");
    environment.insert("KM_NODE_TABLE_FIXTURE", fixture);
    environment.insert("HOME", "/tmp");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv,
                {"--reuid=65534", "--regid=65534", "--clear-groups",
                 QFileInfo("/proc/self/exe").symLinkTarget(), "--gtest_filter=Nodes/NodeTableTest.*"});
    ASSERT_TRUE(child.waitForStarted());
    // Far above its time; a child that blocks is ended and fails the test.
    const bool ended = child.waitForFinished(300'000);
    if (!ended)
        child.kill(), child.waitForFinished();
    // The child's own skip line would make CTest take a failure shown with
    // it for a skipped test.
    const std::string output = child.readAll().replace("[  SKIPPED ]", "[ skipped ]").toStdString();
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 4 tests"), std::string::npos) << output;
    EXPECT_NE(output.find("[ skipped ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace km
