#pragma once
// The application object: brings the libraries up in a fixed order, makes
// the options, the translator, the profile, the recent-files list, the
// document manager and the main frame, starts the background tasks, and
// takes everything down again in the reverse order. The background tasks
// report through atomic flags and a queued call of the idle test on the
// user-interface thread, which waits while a modal dialog is open; nothing
// polls, so an idle application uses no processor time.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "platform/Guid.h"
#include "shell/application/ServerWatcher.h"
#include "shell/application/SoughtCopies.h"
#include "shell/application/TaskGroup.h"
#include "shell/application/WatchedDocuments.h"
#include "shell/common/CommandTarget.h"
#include "shell/document/DocumentHost.h"

class QTranslator;
class QWidget;

namespace km {

class CommandRouter;
class DialogTitleWidth;
class DocumentManager;
class DocumentTemplate;
class InstanceChannel;
class KestrelmondeDoc;
class MainFrame;
class Options;
class ProfileStore;
class Project;
class QtUserPrompt;
class RecentFileList;

// What later parts of the shell plug in (the server client, the About and
// version dialogs, the chart printer). A command whose hook is unset stays
// disabled; a task whose hook is unset starts and does nothing.
struct AppHooks {
    std::function<void()> showAbout;
    std::function<void()> openFromServer;
    std::function<void()> serverSettings;
    std::function<bool(const Guid& guid, const std::u16string& name)> openServerDocument;
    std::function<void()> showNewVersionDialog;
    // The idle handling of watched server documents; false ends the idle test.
    std::function<bool()> handleServerChanges;
    std::function<bool()> checkForNewVersion;
    // The server watcher's body: it returns when stop is requested.
    std::function<void(std::stop_token)> watchServerDocuments;
    std::function<void(QWidget*, int)> printWindowImage;
};

class KestrelmondeApp : public QObject, public CommandTarget, public DocumentHost {
    Q_OBJECT
public:
    KestrelmondeApp();
    ~KestrelmondeApp() override;

    static KestrelmondeApp* Instance();

    // Before InitInstance.
    void SetDocumentTemplate(std::unique_ptr<DocumentTemplate> docTemplate);
    AppHooks& Hooks() { return hooks_; }
    void SetRegisterFileTypes(bool on) { registerFileTypes_ = on; }

    // False ends the start; ExitCode then says with what.
    bool InitInstance(const QStringList& arguments);
    int Run();
    // Returns the process's exit code.
    int ExitInstance(int code);
    int StartFailureCode() const { return handedOver_ ? 0 : 1; }

    // Called from the background tasks.
    void SetNewVersionFlag();
    void SetServerChangesFlag();
    bool IsStopping() const { return stop_.load(); }
    // The idle test; public for the tests.
    bool IsIdleMessage();

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;

    void LoadRecentFileList(int size);
    void OnOpenRecentFile(int id);
    void OnFileOpen();

    MainFrame* GetMainFrame() const;
    DocumentManager& Documents() override { return *documents_; }
    CommandRouter& Router() { return *router_; }
    RecentFileList* GetRecentFileList() const override { return recent_.get(); }
    Options* GetOptions() const { return options_.get(); }

    // Server documents (KestrelmondeAppServer.cpp).
    // Sets the hooks to the server client, the watcher and the version check.
    void InstallServerHooks();
    void RegisterWatchedDocument(int64_t revision, KestrelmondeDoc* document, const std::string& name,
                                 const Guid& guid) override;
    void UnregisterWatchedDocument(KestrelmondeDoc* document) override;
    void SetOutcomeAwaited(KestrelmondeDoc* document, bool awaited) override;
    std::optional<ServerTimeline> WatchTimeline(KestrelmondeDoc* document) override;
    bool IsWatched(KestrelmondeDoc* document) override;
    void ReopenFromServerLater(ShellDocument* document, const Guid& guid,
                               const std::u16string& name) override;
    void SeekServerCopy(const Guid& guid, const std::string& name, ElapsedClock::time_point ended,
                        ElapsedClock::duration within) override;
    SoughtCopies& Sought() { return sought_; }
    QWidget* DialogParent() const override;
    void ShowBusyMessage(const std::u16string& text) override;
    void EndBusyMessage(const std::u16string& text) override;
    void ShowStatusNote(const std::u16string& text) override;
    WatchedDocuments& Watched() { return watched_; }
    bool OpenServerDocument(const Guid& guid, const std::u16string& name);
    void OnFileOpenFromServer();
    // A server document was renamed on the server: an open one goes by the
    // new name in its window and its next save, and so does the recent list.
    void ServerDocumentRenamed(const Guid& guid, const std::u16string& name);
    void OnServerSettings();
    // The idle handling of watched documents whose server revision moved;
    // false ends the idle test.
    bool HandleServerChanges();
    // Tests shorten the watcher's passes.
    ServerWatcherTiming watcherTiming;
    int IdleTestRuns() const { return idleRuns_; }
    size_t BackgroundTaskCount() const { return tasks_.Size(); }

private:
    void PostIdleTest();
    // The handling of one watched document, which the caller holds; false
    // ends the idle test.
    bool HandleServerChangesOf(KestrelmondeDoc& document, const DocumentWatchEntry& entry);
    // Merges the server's copy into the watched document, or offers to
    // reload the server's copy when the merge fails. `currentForm`: the copy
    // was in the current form, which the merged document then keeps.
    void MergeServerCopy(KestrelmondeDoc& document, const DocumentWatchEntry& entry,
                         std::unique_ptr<Project> server, bool currentForm);
    void RunIdleTest();
    // The idle handling of the copies the watcher found or gave up
    // (KestrelmondeAppFoundCopies.cpp): a document that saved itself as one
    // found becomes it where it can; else the user learns where it is.
    void TakeFoundCopies();
    std::vector<CommandTarget*> Route() const;
    void WriteProfile();
    // Opens a file with a busy cursor and a word in the status bar.
    bool OpenWithFeedback(const QString& path);
    void RestoreWindowState();
    void StartBackgroundTasks();

    TaskGroup tasks_;
    std::recursive_mutex watchMutex_;
    WatchedDocuments watched_{watchMutex_};
    SoughtCopies sought_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> serverChanges_{false};
    std::atomic<bool> newVersion_{false};
    std::atomic<bool> idlePosted_{false};
    std::shared_ptr<Options> options_;

    AppHooks hooks_;
    std::unique_ptr<QtUserPrompt> prompt_;
    std::unique_ptr<DialogTitleWidth> dialogTitleWidth_;
    // The toolkit's own texts in the chosen language; null in English.
    std::unique_ptr<QTranslator> toolkitTranslation_;
    std::unique_ptr<CommandRouter> router_;
    std::unique_ptr<DocumentManager> documents_;
    std::unique_ptr<DocumentTemplate> pendingTemplate_;
    std::unique_ptr<ProfileStore> profile_;
    std::unique_ptr<RecentFileList> recent_;
    std::unique_ptr<InstanceChannel> channel_;
    QPointer<MainFrame> mainFrame_;
    bool registerFileTypes_ = true;
    bool curlReady_ = false;
    bool librariesReady_ = false;
    bool handedOver_ = false;
    bool frameShown_ = false;
    int idleRuns_ = 0;
    // The idle test waits for the moment documents may close.
    bool idleWaiting_ = false;
};

}  // namespace km
