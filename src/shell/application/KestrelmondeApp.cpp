/*
 * Brings the application up and down and routes its commands. InitInstance starts the network,
 * OpenSSL and XML libraries, loads the options and shows at most one settings message, then builds
 * the profile, the recent-files list, the document template, the instance channel and the main
 * frame, in that order. A start given a file first offers it to a running instance and ends when
 * that instance acknowledges it. Background tasks only set atomic flags and queue one call of the
 * idle test on the object's thread. The idle test defers itself until documents may close.
 * ExitInstance joins the tasks before the libraries are cleaned up and the profile is written.
 */
#include "shell/application/KestrelmondeApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <utility>

#include "core/FileMessageDetail.h"
#include "core/FormattedMessage.h"
#include "core/OpenSslLocks.h"
#include "core/Options.h"
#include "core/ProductVersion.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "core/XmlFile.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "server/NetworkLibrary.h"
#include "shell/application/DialogTitleWidth.h"
#include "shell/application/FileTypeRegistration.h"
#include "shell/application/InstanceChannel.h"
#include "shell/application/QtUserPrompt.h"
#include "shell/application/SettingsProfile.h"
#include "shell/application/ToolkitTranslation.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/DocumentTemplate.h"
#include "shell/document/ProjectFileDialogs.h"
#include "shell/document/ShellDocument.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"

namespace km {

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object;
// Instance() returns it.
KestrelmondeApp* g_app = nullptr;

// Profile section that holds the base64 window geometry and window state.
const std::u16string kSettingsSection = u"Settings";

// Stands in for the server watcher until it is there: it only waits to be
// told to stop, so it neither wakes the processor nor delays the exit.
void WaitForStop(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is never true, so the wait ends only when stop is requested on the token; the
    // mutex and condition are local because nothing else ever notifies them.
    wake.wait(lock, stop, [] { return false; });
}

// What a settings file that is not a regular file is, in a whole sentence
// so that each language can say it its own way.
struct NodeKindText {
    // Compared with the file-type bits of the settings path (the S_IF* values).
    unsigned type;
    const char* text;
};
// Searched in order and the first match wins; the zero entry is last and matches any type, so an
// unlisted kind still gets a sentence.
constexpr NodeKindText kSettingsNodeKinds[] = {
    {S_IFIFO, "The settings file '%1%' is a named pipe, not a file."},
    {S_IFCHR, "The settings file '%1%' is a character device, not a file."},
    {S_IFBLK, "The settings file '%1%' is a block device, not a file."},
    {S_IFSOCK, "The settings file '%1%' is a socket, not a file."},
    {S_IFDIR, "The settings file '%1%' is a folder, not a file."},
    {0, "The settings file '%1%' is not a regular file."},
};

// The one message that says why this run's settings will not be kept;
// empty when they will.
std::u16string SettingsNotKeptMessage(const Options::NotKept& notKept) {
    const std::u16string file = Utf8ToWide(Options::FilePath());
    const char* leftAlone =
        "The program starts with its default settings and leaves '%1%' as it is; changes to the settings "
        "last until the program ends.";
    // Every case but NotAFile returns its own message; NotAFile leaves the switch for the table
    // lookup below.
    switch (notKept.reason) {
        case Options::NotKept::None: return {};
        case Options::NotKept::FolderNotWritable:
            return FormatTranslatedMessage("MessageBox",
                                           "The settings cannot be kept: the folder '%1%' cannot be "
                                           "written.\nChanges to the settings last "
                                           "until the program ends.",
                                           Utf8ToWide(UserDataDirectory()));
        case Options::NotKept::FileNotReadable:
            return FormatTranslatedMessage2("The settings file '%1%' cannot be read (%2%).", file,
                                            SystemReason(notKept.error)) +
                   u"\n" + FormatTranslatedMessage("MessageBox", leftAlone, file);
        case Options::NotKept::NotAFile: break;
    }
    std::u16string kind;
    // Example: a folder stops at the S_IFDIR entry; a type with no entry of its own reaches the
    // zero entry.
    for (const NodeKindText& entry : kSettingsNodeKinds) {
        if (entry.type == notKept.type || entry.type == 0) {
            kind = FormatTranslatedMessage("MessageBox", entry.text, file);
            break;
        }
    }
    return kind + u"\n" + FormatTranslatedMessage("MessageBox", leftAlone, file);
}

// Index 0 is the program name and is skipped; every argument starting with '-' is taken for an
// option. Example: {"km", "--x", "a.kmp", "b.kmp"} gives "a.kmp"; no such argument gives an empty
// string.
QString FirstFileArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i];
    }
    return {};
}

}  // namespace

// The prompt is installed before any other member is made, so later start-up messages have a
// prompt to go through.
KestrelmondeApp::KestrelmondeApp() {
    g_app = this;
    DocumentHost::SetInstance(this);
    prompt_ = std::make_unique<QtUserPrompt>();
    InstallPrompt(prompt_.get());
    dialogTitleWidth_ = std::make_unique<DialogTitleWidth>();
    router_ = std::make_unique<CommandRouter>();
    documents_ = std::make_unique<DocumentManager>();
}

KestrelmondeApp::~KestrelmondeApp() {
    // The tasks are joined first, as their lambdas use this object's members.
    tasks_.Wait();
    // The frame was built on references to the router and the document manager, so it is deleted
    // before documents_ goes.
    delete mainFrame_.data();
    documents_.reset();
    // Uninstall our prompt only if it is still the installed one.
    UserPrompt* installed = InstallPrompt(nullptr);
    if (installed != prompt_.get())
        InstallPrompt(installed);
    // Options go last of the owned objects reset here, after the documents.
    options_.reset();
    if (g_app == this)
        g_app = nullptr;
    if (DocumentHost::Instance() == this)
        DocumentHost::SetInstance(nullptr);
}

KestrelmondeApp* KestrelmondeApp::Instance() {
    return g_app;
}

MainFrame* KestrelmondeApp::GetMainFrame() const {
    return mainFrame_.data();
}

QWidget* KestrelmondeApp::DialogParent() const {
    return mainFrame_.data();
}

void KestrelmondeApp::ShowBusyMessage(const std::u16string& text) {
    if (mainFrame_)
        mainFrame_->ShowBusyMessage(text);
}

void KestrelmondeApp::EndBusyMessage(const std::u16string& text) {
    if (mainFrame_)
        mainFrame_->EndBusyMessage(text);
}

void KestrelmondeApp::ShowStatusNote(const std::u16string& text) {
    // Long enough to be read after the command's own messages.
    constexpr int kNoteMs = 20000;
    if (mainFrame_)
        mainFrame_->ShowStatusNote(text, kNoteMs);
}

// Kept until InitInstance hands it to the document manager.
void KestrelmondeApp::SetDocumentTemplate(std::unique_ptr<DocumentTemplate> docTemplate) {
    pendingTemplate_ = std::move(docTemplate);
}

bool KestrelmondeApp::InitInstance(const QStringList& arguments) {
    std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));

    // A nonzero result ends the start before any other library is touched; curlReady_ is set only
    // on success.
    const int curlResult = InitNetworkLibrary();
    if (curlResult != 0) {
        ShowMessage(FormatTranslatedMessageInt("MessageBox", "Error initializing network subsystem: %1%.",
                                               static_cast<long long>(curlResult)));
        return false;
    }
    curlReady_ = true;

    SetupOpenSslLocks();
    InitXmlLibrary();
    // Guards the XML and OpenSSL cleanup in ExitInstance, so a start that failed here cleans up
    // nothing.
    librariesReady_ = true;

    // Settings that cannot be kept never stop the start: the user is told
    // once, and the run goes on with what could be had.
    options_ = std::make_shared<Options>();
    // Loaded before the translator, which needs the chosen language.
    options_->Load();
    Translator::Init(options_->GetLanguage());
    toolkitTranslation_ = InstallToolkitTranslation(options_->GetLanguage());
    // The settings-not-kept message takes precedence; the broken-file note is shown only when the
    // settings can be kept.
    if (const std::u16string notKept = SettingsNotKeptMessage(options_->SettingsNotKept()); !notKept.empty())
        ShowMessage(notKept);
    else if (!options_->BrokenFileKept().empty())
        ShowMessage(FormatTranslatedMessage2(
            "The settings could not be read from '%1%' and were reset to their defaults.\nThe file was "
            "kept as '%2%'.",
            Utf8ToWide(Options::FilePath()), Utf8ToWide(options_->BrokenFileKept())));

    // A profile already present is kept; the recent list below reads from it, so it must exist
    // first.
    if (!profile_)
        profile_ = std::make_unique<SettingsProfile>();
    LoadRecentFileList(RecentFileList::kDefaultSize);

    // Without a template (the documents are not built yet) the application
    // starts with their commands disabled.
    if (pendingTemplate_)
        documents_->SetTemplate(std::move(pendingTemplate_));
    documents_->SetRecentFileList(recent_.get());

    channel_ = std::make_unique<InstanceChannel>(InstanceChannel::DefaultName());
    const QString fileToOpen = FirstFileArgument(arguments);
    if (!fileToOpen.isEmpty()) {
        // Made full so the receiving instance does not depend on this process's working folder.
        const QString full = QString::fromStdU16String(RecentFileList::FullPath(fileToOpen.toStdU16String()));
        if (channel_->Send(MainFrame::MakeOpenCommand(full))) {
            // handedOver_ makes StartFailureCode 0 and keeps ExitInstance from writing this run's
            // profile over the running instance's.
            handedOver_ = true;
            return false;
        }
    }
    // The result is ignored: when the name cannot be taken, this instance runs without receiving
    // hand-overs.
    channel_->Listen();

    MainFrameServices services;
    services.getLanguage = [this] { return options_->GetLanguage(); };
    // A language change is saved at once, not at exit.
    services.setLanguage = [this](const std::string& language) {
        options_->SetLanguage(language);
        options_->Save();
    };
    services.listLanguages = [] {
        std::vector<std::string> names;
        ListLanguages(names);
        return names;
    };
    services.printWindowImage = hooks_.printWindowImage;
    mainFrame_ = new MainFrame(*router_, *documents_, recent_.get(), std::move(services));
    if (!mainFrame_->Create())
        return false;
    mainFrame_->SetProductTitle(QString::fromStdString(GetProductVersionString()));
    // Commands handed over by later starts run in the main frame as if chosen there.
    connect(channel_.get(), &InstanceChannel::CommandReceived, mainFrame_, &MainFrame::OnExecute);
    router_->SetRouteProvider([this] { return Route(); });
    // The hold on the active document is wrapped in std::any, so the router keeps it while a
    // command runs without knowing its type.
    router_->SetHoldProvider([this] { return std::any(documents_->Hold(documents_->ActiveDocument())); });

    // The result is ignored; a failed registration does not stop the start.
    if (registerFileTypes_)
        RegisterFileTypes(DefaultDataHome(), QCoreApplication::applicationFilePath());

    RestoreWindowState();
    // WriteProfile saves window geometry only once this is set, so a start that ended earlier
    // leaves the stored geometry alone.
    frameShown_ = true;
    router_->UpdateAll();

    // The window is on the screen and painted before a long read begins. A
    // file that cannot be opened costs only that document: its message has
    // been shown and the window stays as if started without a file.
    if (!fileToOpen.isEmpty() && documents_->HasTemplate()) {
        // Paints the shown window without letting user input act before the file is opened.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        OpenWithFeedback(fileToOpen);
    }

    StartBackgroundTasks();
    return true;
}

// The version check runs only when enabled; the watcher task always runs, so there are one or two
// tasks.
void KestrelmondeApp::StartBackgroundTasks() {
    if (options_->IsNewVersionCheckEnabled()) {
        tasks_.Run([this](std::stop_token) {
            if (hooks_.checkForNewVersion && hooks_.checkForNewVersion())
                SetNewVersionFlag();
        });
    }
    tasks_.Run([this](std::stop_token stop) {
        if (hooks_.watchServerDocuments)
            hooks_.watchServerDocuments(stop);
        else
            WaitForStop(stop);
    });
}

int KestrelmondeApp::Run() {
    return QApplication::exec();
}

int KestrelmondeApp::ExitInstance(int code) {
    // Set before the join, so tasks that poll IsStopping can return.
    stop_ = true;
    tasks_.Wait();
    if (librariesReady_) {
        // Cleanup runs in the reverse order of InitXmlLibrary and SetupOpenSslLocks.
        CleanupXmlLibrary();
        CleanupOpenSslLocks();
        librariesReady_ = false;
    }
    if (!handedOver_)
        WriteProfile();
    return code;
}

void KestrelmondeApp::LoadRecentFileList(int size) {
    // Replaces any earlier list and fills it from profile_, which must be non-null here.
    recent_ = std::make_unique<RecentFileList>(size);
    recent_->ReadList(*profile_);
}

void KestrelmondeApp::WriteProfile() {
    if (!profile_)
        return;
    if (recent_)
        recent_->WriteList(*profile_);
    if (mainFrame_ && frameShown_) {
        profile_->WriteString(kSettingsSection, u"WindowGeometry",
                              QString::fromLatin1(mainFrame_->saveGeometry().toBase64()).toStdU16String());
        profile_->WriteString(kSettingsSection, u"WindowState",
                              QString::fromLatin1(mainFrame_->saveState().toBase64()).toStdU16String());
    }
    profile_->Flush();
}

// Missing or invalid base64 decodes to an empty array, which counts as no saved value.
void KestrelmondeApp::RestoreWindowState() {
    const auto read = [this](const char16_t* name) {
        return QByteArray::fromBase64(
            QString::fromStdU16String(profile_->GetString(kSettingsSection, name)).toLatin1());
    };
    const QByteArray geometry = read(u"WindowGeometry");
    const QByteArray state = read(u"WindowState");
    // The state is restored before the geometry is.
    if (!state.isEmpty())
        mainFrame_->restoreState(state);
    if (!geometry.isEmpty() && mainFrame_->restoreGeometry(geometry)) {
        // The last size and place, maximised only when it was.
        mainFrame_->show();
        return;
    }
    // The first start fills the screen's free area, also where no window
    // manager would carry out the maximising.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainFrame_->setGeometry(screen->availableGeometry());
    mainFrame_->showMaximized();
}

bool KestrelmondeApp::OpenWithFeedback(const QString& path) {
    // The document names its open in the status bar, as every open does.
    WaitCursor wait;
    // True when the document manager produced a document.
    return documents_->OpenDocumentFile(path.toStdU16String()) != nullptr;
}

// Builds the command route from innermost to outermost: the nearest CommandTarget from the focus
// widget up to, but not including, the active subwindow, then that window's document, the
// subwindow itself, the main frame and last this object. Focus outside the active subwindow adds
// no pane.
std::vector<CommandTarget*> KestrelmondeApp::Route() const {
    std::vector<CommandTarget*> route;
    QMdiSubWindow* frame = mainFrame_ ? mainFrame_->MdiArea()->currentSubWindow() : nullptr;
    if (frame) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && frame->isAncestorOf(focus)) {
            for (QWidget* w = focus; w && w != frame; w = w->parentWidget()) {
                if (auto* pane = dynamic_cast<CommandTarget*>(w)) {
                    route.push_back(pane);
                    break;
                }
            }
        }
        if (ShellDocument* document = documents_->DocumentOf(frame))
            route.push_back(document);
        if (auto* frameTarget = dynamic_cast<CommandTarget*>(frame))
            route.push_back(frameTarget);
    }
    if (mainFrame_)
        route.push_back(mainFrame_.data());
    route.push_back(const_cast<KestrelmondeApp*>(this));
    return route;
}

// True means the command is this object's and ui has been set; false leaves the command to other
// targets.
bool KestrelmondeApp::OnUpdateCommand(int id, CommandUpdate& ui) {
    switch (id) {
        case cmd::AppAbout: ui.enabled = static_cast<bool>(hooks_.showAbout); return true;
        case cmd::FileNew:
        case cmd::FileOpen: ui.enabled = documents_->HasTemplate(); return true;
        case cmd::OpenFromServer: ui.enabled = static_cast<bool>(hooks_.openFromServer); return true;
        case cmd::ServerSettings: ui.enabled = static_cast<bool>(hooks_.serverSettings); return true;
        case cmd::FileClose: ui.enabled = documents_->ActiveDocument() != nullptr; return true;
        case cmd::AppExit: return true;
        default: break;
    }
    if (id >= cmd::FileMruFirst && id <= cmd::FileMruLast) {
        // Example: id FileMruFirst + 2 is list index 2; an index past the list or an empty entry
        // is disabled.
        const int index = id - cmd::FileMruFirst;
        const bool present = recent_ && index < recent_->GetSize() && !(*recent_)[index].empty();
        // An entry with guid text is a server document and needs the openServerDocument hook; a
        // plain file needs a template.
        const bool server = present && !recent_->GetGuidText(index).empty();
        ui.enabled =
            present && (server ? static_cast<bool>(hooks_.openServerDocument) : documents_->HasTemplate());
        return true;
    }
    return false;
}

bool KestrelmondeApp::OnCommand(int id) {
    switch (id) {
        case cmd::AppAbout:
            if (hooks_.showAbout)
                hooks_.showAbout();
            return true;
        case cmd::FileNew: documents_->NewDocument(); return true;
        case cmd::FileOpen: OnFileOpen(); return true;
        case cmd::OpenFromServer:
            if (hooks_.openFromServer)
                hooks_.openFromServer();
            return true;
        case cmd::ServerSettings:
            if (hooks_.serverSettings)
                hooks_.serverSettings();
            return true;
        // Closes the active document; OnUpdateCommand keeps this disabled when there is none.
        case cmd::FileClose: documents_->CloseDocument(documents_->ActiveDocument()); return true;
        case cmd::AppExit:
            if (mainFrame_)
                mainFrame_->close();
            return true;
        default: break;
    }
    if (id >= cmd::FileMruFirst && id <= cmd::FileMruLast) {
        OnOpenRecentFile(id);
        return true;
    }
    return false;
}

void KestrelmondeApp::OnFileOpen() {
    // An empty path means the dialog was cancelled.
    const QString path = AskProjectOpenPath(mainFrame_, ProjectDialogFolder(u"", documents_->LastFilePath()));
    if (path.isEmpty())
        return;
    OpenWithFeedback(path);
}

void KestrelmondeApp::OnOpenRecentFile(int id) {
    if (!recent_)
        return;
    const int index = id - cmd::FileMruFirst;
    // Guards against an id past the list or an entry emptied since the menu was built.
    if (index < 0 || index >= recent_->GetSize() || (*recent_)[index].empty())
        return;
    bool opened = false;
    if (!recent_->GetGuidText(index).empty()) {
        opened = hooks_.openServerDocument &&
                 hooks_.openServerDocument(recent_->GetEntryGuid(index), recent_->GetEntryName(index));
    } else {
        opened = documents_->OpenDocumentFile((*recent_)[index]) != nullptr;
    }
    if (!opened) {
        // The open may have moved entries; remove the one that failed.
        const std::u16string failed = (*recent_)[index];
        // Searched by text, as the failed entry may no longer be at index.
        for (int i = 0; i < recent_->GetSize(); ++i) {
            if ((*recent_)[i] == failed) {
                recent_->Remove(i);
                break;
            }
        }
    }
    // Refreshed whether or not the open succeeded, as the list may have changed either way.
    if (mainFrame_)
        mainFrame_->RefreshRecentFiles();
}

// Called from a background thread; the flag is read and cleared by the idle test on the object's
// thread.
void KestrelmondeApp::SetNewVersionFlag() {
    newVersion_ = true;
    PostIdleTest();
}

void KestrelmondeApp::SetServerChangesFlag() {
    serverChanges_ = true;
    PostIdleTest();
}

void KestrelmondeApp::PostIdleTest() {
    // Only one queued call is pending at a time; further requests before it runs are folded into
    // it.
    if (idlePosted_.exchange(true))
        return;
    // A queued call runs in the event loop of the thread that owns this object.
    QMetaObject::invokeMethod(this, &KestrelmondeApp::RunIdleTest, Qt::QueuedConnection);
}

void KestrelmondeApp::RunIdleTest() {
    // Cleared before the test runs, so a flag set during the handling queues a fresh test.
    idlePosted_ = false;
    IsIdleMessage();
}

bool KestrelmondeApp::IsIdleMessage() {
    ++idleRuns_;
    // The handlers ask questions and may close documents (a reload after a
    // merge that failed): they run only when documents may close, which
    // also waits for an open box or menu (its command may be about to run
    // on the document), a drag, file work, a running command and an
    // earlier handling still under way.
    if (!documents_->MayCloseDocuments()) {
        // Only one wait callback is registered; repeated tests while waiting only return true.
        if (!std::exchange(idleWaiting_, true))
            documents_->WhenMayCloseDocuments(this, [this] {
                idleWaiting_ = false;
                IsIdleMessage();
            });
        return true;
    }
    // Its boxes and server calls run events: the handling holds back any
    // other work that would close documents, and a later idle test.
    const DocumentHold handling = documents_->HoldAny();
    // Each flag is cleared as it is taken, so a report arriving during the handling sets it again
    // for the next test.
    if (newVersion_.exchange(false)) {
        if (hooks_.showNewVersionDialog)
            hooks_.showNewVersionDialog();
    }
    if (serverChanges_.exchange(false)) {
        // Only a false from the server-changes hook makes the test return false.
        if (hooks_.handleServerChanges && !hooks_.handleServerChanges())
            return false;
    }
    return true;
}

}  // namespace km
