// The application's side of server documents: opening one, the settings
// command, the table of watched documents and the idle handling of the
// revisions the watcher found.
#include <QApplication>
#include <QMdiSubWindow>

#include <vector>

#include "core/FormattedMessage.h"
#include "core/Options.h"
#include "core/ProductVersion.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "server/NewVersionCheck.h"
#include "server/ServerCalls.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/dialogs/OptionsDlg.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/RecentFileList.h"
#include "shell/dialogs/AboutDlg.h"
#include "shell/dialogs/NewVersionAvailableDlg.h"
#include "shell/document/BusyMessage.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/ServerProjectLoad.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

void KestrelmondeApp::InstallServerHooks() {
    // Every server call of a command runs off the window thread, with
    // progress and Cancel once it takes a while.
    SetServerCallRunner(
        [](const std::u16string& activity, std::stop_source stop, const std::function<void()>& transfer) {
            RunWithProgress(
                activity, [stop]() mutable { stop.request_stop(); }, transfer);
        });
    hooks_.openFromServer = [this] { OnFileOpenFromServer(); };
    hooks_.serverSettings = [this] { OnServerSettings(); };
    hooks_.openServerDocument = [this](const Guid& guid, const std::u16string& name) {
        return OpenServerDocument(guid, name);
    };
    hooks_.handleServerChanges = [this] { return HandleServerChanges(); };
    hooks_.showAbout = [this] {
        AboutDlg dialog(mainFrame_);
        dialog.exec();
    };
    hooks_.showNewVersionDialog = [this] {
        NewVersionAvailableDlg dialog(mainFrame_);
        dialog.exec();
    };
    hooks_.checkForNewVersion = [] {
        const Options* options = Options::Instance();
        if (!options)
            return false;
        NewVersionCheckSettings settings = ReadNewVersionCheckSettings(*options);
        settings.major = kProductMajorVersion;
        settings.minor = kProductMinorVersion;
        return CheckForNewVersion(settings, options->GetConnectionSettings());
    };
    hooks_.watchServerDocuments = [this](std::stop_token stop) {
        WatchServerDocuments(
            stop, watched_, [this] { SetServerChangesFlag(); }, watcherTiming, &sought_);
    };
}

void KestrelmondeApp::RegisterWatchedDocument(int64_t revision, KestrelmondeDoc* document,
                                              const std::string& name, const Guid& guid) {
    // A closed document that a handling still holds is watched no more:
    // the table would outlive it.
    if (documents_->IsDiscarded(document))
        return;
    watched_.Register(revision, document, name, guid);
}

void KestrelmondeApp::UnregisterWatchedDocument(KestrelmondeDoc* document) {
    watched_.Unregister(document);
}

void KestrelmondeApp::SetOutcomeAwaited(KestrelmondeDoc* document, bool awaited) {
    const int64_t revision = document->GetProject().serverTimestamp;
    watched_.AwaitOutcome(document, awaited ? std::optional(revision) : std::nullopt, revision,
                          document->RevisionAuthor());
}

std::optional<ServerTimeline> KestrelmondeApp::WatchTimeline(KestrelmondeDoc* document) {
    std::optional<DocumentWatchEntry> entry = watched_.EntryOf(document);
    if (!entry || entry->guid != document->GetProject().id)
        return std::nullopt;
    return std::move(entry->timeline);
}

bool KestrelmondeApp::IsWatched(KestrelmondeDoc* document) {
    return watched_.Contains(document);
}

void KestrelmondeApp::ReopenFromServerLater(ShellDocument* document, const Guid& guid,
                                            const std::u16string& name) {
    // A document cannot go while its own command runs, nor under a box,
    // menu or drag: it is closed and the server's copy opened once
    // documents may close.
    documents_->WhenMayCloseDocuments(this, [this, document, guid, name] {
        if (documents_->IsOpen(document))
            documents_->DiscardDocument(document);
        OpenServerDocument(guid, name);
    });
}

namespace {

// The name under which the server lists the document becomes the project's
// own (its window's title, the name its saves store and the watcher's).
void TakeServerName(KestrelmondeApp& app, KestrelmondeDoc& document, const std::u16string& name) {
    Project& project = document.GetProject();
    if (project.serverDocumentName != WideToUtf8(name)) {
        project.serverDocumentName = WideToUtf8(name);
        // Only the name changes: what the watcher heard, the outcome
        // awaited and the question answered stay the document's.
        app.Watched().Rename(&document, project.serverDocumentName);
    }
    app.Documents().SetTitle(&document, u"SERVER\\\\" + name);
}

KestrelmondeDoc* OpenServerDocumentOf(DocumentManager& documents, const Guid& guid) {
    for (ShellDocument* open : documents.Documents()) {
        auto* document = dynamic_cast<KestrelmondeDoc*>(open);
        if (document && document->GetStorageKind() == StorageServer && document->GetProject().id == guid)
            return document;
    }
    return nullptr;
}

}  // namespace

void KestrelmondeApp::OnServerSettings() {
    OptionsDlg dialog(mainFrame_);
    dialog.DoModal();
}

void KestrelmondeApp::OnFileOpenFromServer() {
    OpenFromServerDlg dialog(mainFrame_);
    QObject::connect(&dialog, &OpenFromServerDlg::DocumentRenamed, &dialog,
                     [this](const Guid& guid, const QString& name) {
                         ServerDocumentRenamed(guid, name.toStdU16String());
                     });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::u16string name = dialog.GetSelectedName().toStdU16String();
    if (!OpenServerDocument(dialog.GetSelectedGuid(), name))
        return;
    // The server lists it under its current name, also when it was renamed
    // after it was last stored: that name holds for the window and the saves.
    if (KestrelmondeDoc* document = OpenServerDocumentOf(*documents_, dialog.GetSelectedGuid()))
        TakeServerName(*this, *document, name);
}

void KestrelmondeApp::ServerDocumentRenamed(const Guid& guid, const std::u16string& name) {
    if (KestrelmondeDoc* document = OpenServerDocumentOf(*documents_, guid))
        TakeServerName(*this, *document, name);
    if (recent_ && recent_->RenameServerDocument(guid, name))
        documents_->NotifyRecentFilesChanged();
}

bool KestrelmondeApp::OpenServerDocument(const Guid& guid, const std::u16string& name) {
    // Found by what it is, never by its title: a local file may carry a
    // name that looks like a server document's.
    for (ShellDocument* open : documents_->Documents()) {
        auto* document = dynamic_cast<KestrelmondeDoc*>(open);
        if (document && document->GetStorageKind() == StorageServer && document->GetProject().id == guid) {
            documents_->ActivateDocument(document);
            if (mainFrame_)
                mainFrame_->activateWindow();
            return true;
        }
    }
    if (!documents_->HasTemplate())
        return false;
    WaitCursor wait;
    // Named from the download until the window is built.
    const BusyMessage busy(FormatTranslatedMessage("MessageBox", "Opening '%1%'...", name));
    ShellDocument* opened = documents_->OpenWith(
        [&guid](ShellDocument& document) {
            auto* project = dynamic_cast<KestrelmondeDoc*>(&document);
            return project && project->OpenFromServer(guid);
        },
        u"SERVER\\\\" + name);
    if (!opened)
        return false;
    if (recent_) {
        recent_->AddServerDocument(name, guid);
        documents_->NotifyRecentFilesChanged();
    }
    return true;
}

namespace {

// The server's copy of a document, with whether it is in the current form
// and, when asked for, the objects it names as deleted; null when it could
// not be loaded (the load has told the user).
std::unique_ptr<Project> LoadServerCopy(const Guid& id, bool& currentForm,
                                        std::vector<Guid>* deletedNamed = nullptr) {
    auto server = std::make_unique<Project>();
    XMLSerializerPtr serializer;
    if (!LoadProjectFromServer(*server, serializer, id, &currentForm, deletedNamed))
        return nullptr;
    return server;
}

}  // namespace

bool KestrelmondeApp::HandleServerChanges() {
    TakeFoundCopies();
    // No lock is held across the handling: its questions may stand for
    // minutes, while the watcher's thread goes on hearing the server.
    const WatchTable copy = watched_.Copy();
    for (const auto& [document, entry] : copy) {
        // A document closed by an earlier answer is gone from the manager.
        if (!documents_->IsOpen(document))
            continue;
        // The server calls and questions below run events, and work posted
        // before (a reload the user asked for, a window's close) may close
        // the document meanwhile: it stays alive until this handling lets
        // go, which does nothing more to it once it is closed.
        const DocumentHold hold = documents_->Hold(document);
        if (!HandleServerChangesOf(*document, entry))
            return false;
    }
    return true;
}

bool KestrelmondeApp::HandleServerChangesOf(KestrelmondeDoc& document, const DocumentWatchEntry& entry) {
    Project& project = document.GetProject();
    if (project.id != entry.guid)
        return true;
    KestrelmondeView* view = TreeViewOf(document) ? ViewOf(document) : nullptr;
    const bool pageHoldsEdits = view && (view->IsActivePageModified() || view->IsAnyPageNew());
    const auto open = [&] { return documents_->IsOpen(&document); };
    // What the watcher heard while the window was held may settle the
    // uploads' outcome, or date a newer revision.
    document.TakeTimeline(entry.timeline);
    watched_.DropTimelineBefore(&document, project.serverTimestamp);
    const bool moved = entry.revision > project.serverTimestamp;
    // A question the user answered comes back only with a later
    // revision: a flag raised for another document asks nothing here.
    const bool answered = moved && entry.Answered();
    // A page being edited is not interrupted; its question is held back
    // and asked at a later flag once the page holds no edits.
    watched_.HoldBack(&document, moved && pageHoldsEdits && !answered);
    if (!moved || pageHoldsEdits || answered)
        return true;
    // Her own store the watcher read (late, its reply lost) goes first:
    // a colleague's revision on top of it is then his change to it.
    if (document.HasUnconfirmedUpload() && document.TakeOwnStoresHeard(entry.timeline) &&
        (!open() || document.GetProject().serverTimestamp == entry.revision))
        return true;
    if (!open())
        return true;
    // While an upload of the document awaits its reply, the revision may
    // be that upload, stored with its reply lost: the document then goes
    // on from it, and there is nothing to ask. Or a colleague stored on
    // it or on the revision before: the merge that follows a Yes runs
    // against each one it may have been built on.
    std::unique_ptr<Project> server;
    bool currentForm = false;
    if (document.HasUnconfirmedUpload()) {
        std::vector<Guid> deletedNamed;
        server = LoadServerCopy(document.GetProject().id, currentForm, &deletedNamed);
        if (!open())
            return true;
        if (!server)
            return false;
        const auto read = ElapsedClock::Answered(LastServerAnswerDate());
        // Who stored the copy is known where a pass heard its revision;
        // a copy newer than that is nobody's yet.
        const HeardRevision* heard = entry.timeline.Find(server->serverTimestamp);
        const std::string author = heard ? heard->author : std::string();
        if (document.TakeOwnLostUpload(*server, deletedNamed, author, read) ==
            KestrelmondeDoc::LostUpload::Taken) {
            if (open())
                document.TakeServerForm(currentForm);
            return true;
        }
        // A revision stored since this pass found the entry's: its author
        // is not the one the entry names (perhaps the user's own lost
        // upload). The next pass finds it and asks in its author's name.
        if (!open() || server->serverTimestamp != entry.revision)
            return true;
    }
    const PromptAnswer answer = ShowMessage(
        FormatTranslatedMessageArgs("MessageBox",
                                    "Document '%1%' was modified on server by user '%2%'.\nDo you "
                                    "want to merge changes of both projects if possible?",
                                    {Utf8ToWide(entry.name), Utf8ToWide(entry.lastAuthor)}),
        PromptButtons::YesNo, PromptIcon::Question);
    if (!open())
        return true;
    if (answer != PromptAnswer::Yes) {
        UnregisterWatchedDocument(&document);
        return true;
    }
    // Whatever the merge then comes to (taken in, impossible and
    // cancelled, a copy that cannot be read), this revision was asked.
    watched_.MarkAnswered(&document, entry.revision);
    if (!server) {
        server = LoadServerCopy(document.GetProject().id, currentForm);
        if (!open())
            return true;
        if (!server)
            return false;
    }
    MergeServerCopy(document, entry, std::move(server), currentForm);
    return true;
}

void KestrelmondeApp::MergeServerCopy(KestrelmondeDoc& document, const DocumentWatchEntry& entry,
                                      std::unique_ptr<Project> server, bool currentForm) {
    const bool merged = document.MergeServerCopy(std::move(server), entry.lastAuthor);
    if (!documents_->IsOpen(&document))
        return;
    if (merged) {
        document.TakeServerForm(currentForm);
        return;
    }
    const PromptAnswer reload =
        ShowMessage(FormatTranslatedMessage(
                        "MessageBox",
                        "Automatic merge of local and server changes made by user '%1%' is impossible.\n\n"
                        "Click 'OK' to reload server changes with lost of recent local modification",
                        Utf8ToWide(entry.lastAuthor)),
                    PromptButtons::OkCancel, PromptIcon::Warning);
    if (reload != PromptAnswer::Ok)
        return;
    // Posted work may have reloaded or closed it while the box stood.
    if (documents_->IsOpen(&document))
        documents_->DiscardDocument(&document);
    OpenServerDocument(entry.guid, Utf8ToWide(entry.name));
}

}  // namespace km
