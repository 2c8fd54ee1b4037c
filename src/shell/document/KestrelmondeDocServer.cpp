// Storing the project on the project server: open, save (merging another
// user's newer revision) and Save On Server As.
#include <future>
#include <new>
#include <optional>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/merge/Merger.h"
#include "model/merge/StoredFormMerge.h"
#include "model/undo/SyncState.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/ServerConnection.h"
#include "server/ServerTimeouts.h"
#include "server/dialogs/ServerSaveNewDlg.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/BinaryFormLoss.h"
#include "shell/document/DateBeyondBinaryForm.h"
#include "shell/document/DocumentHost.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/ServerProjectLoad.h"

namespace km {

int KestrelmondeDoc::maxServerMerges = 5;

namespace {

std::u16string ServerTitle(const std::string& name) {
    return u"SERVER\\\\" + Utf8ToWide(name);
}

std::optional<std::u16string> AskServerName() {
    ServerSaveNewDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetEnteredText().toStdU16String();
}

enum class StoredUpload { No, Yes, Unknown };

// The server's revision of the document and the login that stored it,
// asked quietly: false when the server does not answer. `failure`, when
// given, receives the message of a failure; `cancelled`, whether the user
// stopped the call.
// `answered`, when given, receives the server's clock when it answered (the
// Date of its answer; none without one).
bool AskRowVersion(const ConnectionSettings& settings, const Guid& id, std::string& author, int64_t& revision,
                   std::u16string* failure = nullptr, bool* cancelled = nullptr,
                   std::optional<std::chrono::seconds>* answered = nullptr) {
    std::stop_source stop;
    ServerResult result = ServerResultConnectionFailed;
    std::optional<std::chrono::seconds> date;
    RunWithProgress(
        Translator::Translate("ServerProgress", "Asking the server whether it stored the document..."),
        [&stop] { stop.request_stop(); },
        [&] {
            result = ServerGetProjectRowVersion(settings, stop.get_token(), author, revision, id, failure);
            // Read on the thread that made the call.
            date = LastServerAnswerDate();
        });
    if (answered)
        *answered = date;
    if (cancelled)
        *cancelled = result != ServerResultOk && stop.stop_requested();
    return result == ServerResultOk;
}

enum class CopyAuthor { Known, NewerCame, Unanswered, Cancelled };

// A revision an answer named, and when that answer came.
struct RevisionHeard {
    int64_t revision = 0;
    PendingUploads::Clock::time_point at;
};

// Who stored the server's copy just read. Only an answer for that very
// revision names its author: a newer one came since (`newer` receives it),
// or the server did not answer, and who stored the copy stays unknown.
CopyAuthor AuthorOfCopy(const Project& copy, std::string& author, RevisionHeard& newer) {
    int64_t revision = 0;
    std::u16string failure;
    bool cancelled = false;
    std::optional<std::chrono::seconds> date;
    if (!AskRowVersion(ReadServerConnection().settings, copy.id, author, revision, &failure, &cancelled,
                       &date)) {
        if (cancelled)
            return CopyAuthor::Cancelled;
        // A connection failure of the save itself: nothing was stored.
        ShowMessage(failure, PromptButtons::Ok, PromptIcon::Error);
        return CopyAuthor::Unanswered;
    }
    if (revision == copy.serverTimestamp)
        return CopyAuthor::Known;
    newer = {revision, PendingUploads::Clock::Answered(date)};
    return CopyAuthor::NewerCame;
}

void ShowNewerChangesKeepComing() {
    ShowMessage(
        Translator::Translate("MessageBox",
                              "The server keeps reporting newer changes by other users. The project was not "
                              "saved on the server; please try again later."),
        PromptButtons::Ok, PromptIcon::Warning);
}

// Whether the server holds the document `id`, which only this client's
// upload can have made (its GUID is new): asked after an upload whose reply
// never came, cancelled or lost, whose call ended at `ended`. Its revision
// when it does. Not there yet, it may still come while the service may be
// at work on the upload: that is unknown too.
StoredUpload FindStoredUpload(const Guid& id, int64_t& revision, ElapsedClock::time_point ended) {
    // An upload that never reached the server cannot have been stored.
    if (LastServerCallFailure() == TransportFailure::NoConnection)
        return StoredUpload::No;
    std::string author;
    const ElapsedClock::time_point asked = ElapsedClock::now();
    if (!AskRowVersion(ReadServerConnection().settings, id, author, revision))
        return StoredUpload::Unknown;
    if (revision != 0)
        return StoredUpload::Yes;
    return StoreMayComeAfter(ended, asked, std::chrono::milliseconds(GetServerTimeouts().serviceSave))
               ? StoredUpload::Unknown
               : StoredUpload::No;
}

// Whether a failed upload may be on the server all the same. Only the
// service's own SOAP fault and a server never reached tell that nothing was
// stored. Anything else leaves it open: a reply lost, cut off or late, a
// cancel, and any page without the service's fault. A front end may answer
// with a page after it passed the request on: a router's own time limit
// ending while the service goes on, a proxy whose upstream connection broke
// after it sent the body, a filter refusing the service's reply.
bool UploadMayBeStored(ServerResult result) {
    if (result != ServerResultConnectionFailed && result != ServerResultCancelled)
        return false;
    switch (LastServerCallFailure()) {
        case TransportFailure::NoConnection:
        case TransportFailure::ServerFault: return false;
        default: return true;
    }
}

// How long after its call ended a store of an upload that may be stored can
// come: whatever answered, the service may still be at work on it until its
// time limit for a save.
PendingUploads::Clock::duration StoreMayComeWithin() {
    return std::chrono::milliseconds(GetServerTimeouts().serviceSave);
}

// The cause comes translated.
void ShowSaveErrorText(const std::u16string& cause) {
    ShowMessage(FormatTranslatedMessage("MessageBox", "Error saving document.\n%1%", cause),
                PromptButtons::Ok, PromptIcon::Error);
}

void ShowSaveError(const char* cause) {
    ShowSaveErrorText(Translator::Translate("MessageBox", cause));
}

// Puts the GUIDs back in the same order; false (nothing changed) when the
// project no longer has the same objects.
bool RestoreObjectGuids(Project& project, const std::vector<Guid>& guids) {
    if (PendingUploads::ObjectGuids(project).size() != guids.size())
        return false;
    size_t next = 0;
    for (auto& iteration : project.iterations) {
        iteration->id = guids[next++];
        for (auto& story : iteration->stories) {
            story->id = guids[next++];
            for (auto& task : story->tasks)
                task->id = guids[next++];
        }
    }
    return true;
}

}  // namespace

// What Save On Server As changes before it uploads, so that a failed upload
// leaves the document the local file (or the server document) it was.
struct KestrelmondeDoc::StorageIdentity {
    int64_t serverTimestamp = 0;
    std::string serverDocumentName;
    Guid id;
    bool isNew = false;
    std::vector<Guid> guids;
    SyncState sync;
    std::u16string path;
    StorageKind kind = StorageBinary;
    bool xmlForm = false;
    bool modified = false;
    bool watched = false;
    size_t pendingUploads = 0;
};

KestrelmondeDoc::StorageIdentity KestrelmondeDoc::CaptureIdentity() {
    StorageIdentity identity;
    identity.serverTimestamp = project_->serverTimestamp;
    identity.serverDocumentName = project_->serverDocumentName;
    identity.id = project_->id;
    identity.isNew = project_->isNew;
    identity.guids = PendingUploads::ObjectGuids(*project_);
    identity.sync = CaptureSyncState(SnapshotKind::Project, *project_);
    identity.path = GetPathName();
    identity.kind = storageKind_;
    identity.xmlForm = xmlForm_;
    identity.pendingUploads = pendingUploads_.Count();
    identity.modified = IsModified();
    DocumentHost* host = DocumentHost::Instance();
    identity.watched = host && host->IsWatched(this);
    return identity;
}

void KestrelmondeDoc::RestoreIdentity(const StorageIdentity& identity) {
    project_->serverTimestamp = identity.serverTimestamp;
    project_->serverDocumentName = identity.serverDocumentName;
    project_->id = identity.id;
    project_->isNew = identity.isNew;
    // A merge during the upload may have replaced the objects: their GUIDs
    // and marks then stay those of the merged project.
    if (RestoreObjectGuids(*project_, identity.guids))
        RestoreSyncState(SnapshotKind::Project, *project_, identity.sync);
    SetPathNameOnly(identity.path);
    storageKind_ = identity.kind;
    xmlForm_ = identity.xmlForm;
    // An upload under the new identity is none of the old one's.
    while (pendingUploads_.Count() > identity.pendingUploads)
        pendingUploads_.ForgetLatest();
    SetModifiedFlag(identity.modified);
    // An entry still standing keeps its timeline and its answered question.
    DocumentHost* host = DocumentHost::Instance();
    if (identity.watched && host && host->IsWatched(this))
        NoteOutcomeAwaited();
    else if (identity.watched)
        RegisterWatch();
    else
        UnregisterWatch();
}

void KestrelmondeDoc::RegisterWatch() {
    if (reloadChosen_)
        return;
    if (DocumentHost* host = DocumentHost::Instance()) {
        host->RegisterWatchedDocument(project_->serverTimestamp, this, project_->serverDocumentName,
                                      project_->id);
        NoteOutcomeAwaited();
    }
}

void KestrelmondeDoc::UnregisterWatch() {
    if (DocumentHost* host = DocumentHost::Instance())
        host->UnregisterWatchedDocument(this);
}

bool KestrelmondeDoc::OpenFromServer(const Guid& guid) {
    if (!LoadProjectFromServer(*project_, serializer_, guid, &xmlForm_))
        return false;
    RegisterWatch();
    storageKind_ = StorageServer;
    AfterProjectTakenIn();
    RunKeepingWindowsPainted([&] { return merger_->SetBase(*project_); });
    emit ProjectLoaded();
    return true;
}

bool KestrelmondeDoc::ChooseUploadForm(UploadChoices& choices) {
    // Stored on the server in the older binary form: asked once a save if
    // accepted, since the merges and uploads that follow keep it.
    if (xmlForm_ || project_->serverTimestamp == 0 || choices.conversionAccepted)
        return true;
    const PromptAnswer answer = ShowMessage(
        Translator::Translate(
            "MessageBox",
            "This project is currently stored using Kestrelmonde 1.0 format.\nIt is recommended "
            "to convert this project to Kestrelmonde 2.0 format.\nAfter this conversion all users "
            "working with this project will have to use Kestrelmonde 2.0 or later.\nDo you want "
            "to convert the project to Kestrelmonde 2.0 format?"),
        PromptButtons::YesNo, PromptIcon::Question);
    choices.conversionAccepted = answer == PromptAnswer::Yes;
    return choices.conversionAccepted;
}

KestrelmondeDoc::Upload KestrelmondeDoc::UploadOnce(std::u16string& conflictLogin, UploadChoices& choices,
                                                    bool currentForm) {
    if (!currentForm) {
        if (const std::optional<Date> date = FirstDateBeyondBinaryFormat(*project_)) {
            // The older form's dates end in January 2038, as a .qvl file's
            // do: refused before anything is built or sent.
            ShowSaveErrorText(DateBeyondBinaryFormText(*date));
            return Upload::Failed;
        }
    } else if (!xmlForm_ && project_->serverTimestamp != 0) {
        // The conversion sends every object.
        for (auto& iteration : project_->iterations)
            iteration->MarkModified(true);
    }
    // What the older form cannot hold is named before anything is sent, once
    // for a save however many merges it takes.
    const BinaryFormatLoss loss = currentForm ? BinaryFormatLoss{} : FindBinaryFormatLoss(*project_);
    if (!loss.Empty() && !choices.formLossAccepted) {
        if (!AcceptBinaryFormLoss({}, loss))
            return Upload::Failed;
        choices.formLossAccepted = true;
    }
    // Built away from the window thread: a large project takes a while.
    std::vector<uint8_t> bytes;
    const bool built = RunKeepingWindowsPainted([&] { return BuildUpload(currentForm, bytes); });
    if (Discarded())
        return Upload::Failed;
    if (!built) {
        ShowSaveError("The project could not be put into the server's form (out of memory).");
        return Upload::Failed;
    }
    int64_t revision = project_->serverTimestamp;
    // A connection failure is told only once it is known that the upload
    // did not end stored.
    std::u16string failure;
    const ServerResult result = ServerSaveProject(conflictLogin, revision, currentForm, bytes, &failure);
    if (Discarded())
        return Upload::Failed;
    const auto tellFailure = [&failure] {
        if (!failure.empty())
            ShowMessage(failure);
    };
    // Only a call that got no reply of the service's own leaves it unknown
    // whether the server stored the upload: its record is kept until a
    // revision on the server tells. An upload known not to be stored leaves
    // none.
    if (UploadMayBeStored(result)) {
        pendingUploads_.NoStoreAfter(PendingUploads::Clock::now(), StoreMayComeWithin());
        // A document new to the server is looked for by its own identity
        // (TakeStoredUploadOrRestore), which tells the failure only where
        // the upload did not end stored.
        if (project_->serverTimestamp == 0) {
            newDocumentFailure_ = std::move(failure);
            newDocumentEnded_ = ElapsedClock::now();
            return Upload::Unanswered;
        }
        // Settled at once while the server answers, unless the user stopped
        // the call.
        const Settled settled = result == ServerResultCancelled ? Settled::Unknown : SettleLostUpload();
        // Awaited from the end of the call, before any box: the watcher
        // hears the server while she reads the failure.
        NoteOutcomeAwaited();
        if (settled != Settled::Stored) {
            tellFailure();
            return settled == Settled::NotStored ? Upload::Failed : Upload::Unanswered;
        }
        revision = project_->serverTimestamp;
    } else {
        pendingUploads_.ForgetLatest();
        tellFailure();
        if (result != ServerResultOk)
            return Upload::Failed;
        if (!conflictLogin.empty())
            return Upload::Conflict;
    }
    pendingUploads_.Clear();
    // The form changes only with an upload stored in it.
    if (currentForm)
        xmlForm_ = true;
    if (!loss.Empty())
        TakeBinaryForm(loss);
    TakeUploaded(revision);
    return Upload::Saved;
}

KestrelmondeDoc::Settled KestrelmondeDoc::SettleLostUpload() {
    if (pendingUploads_.Empty())
        return Settled::Unknown;
    const ConnectionSettings settings = ReadServerConnection().settings;
    std::string author;
    int64_t revision = 0;
    PendingUploads::Clock::time_point asked = PendingUploads::Clock::now();
    if (!AskRowVersion(settings, project_->id, author, revision, nullptr, nullptr, &asked.server) ||
        revision == 0 || Discarded())
        return Settled::Unknown;
    if (revision == project_->serverTimestamp) {
        pendingUploads_.HeardBase(asked);
        return pendingUploads_.LatestNotStored() ? Settled::NotStored : Settled::Unknown;
    }
    // A newer revision, whoever stored it, counts from this answer.
    if (revision > project_->serverTimestamp)
        pendingUploads_.FirstHeard(revision, PendingUploads::Clock::Answered(asked.server));
    if (author.empty() || author != settings.userLogin)
        return Settled::Unknown;
    bool currentForm = false;
    std::vector<uint8_t> bytes;
    if (ServerGetProject(currentForm, project_->id, bytes) != ServerResultOk || Discarded())
        return Settled::Unknown;
    auto copy = std::make_unique<Project>();
    std::optional<size_t> held;
    RunKeepingWindowsPainted([&] {
        try {
            XMLSerializerPtr serializer;
            if (ReadServerCopy(bytes, currentForm, *copy, serializer).ok && copy->serverTimestamp == revision)
                held = pendingUploads_.HeldIndex(*copy);
        } catch (const std::bad_alloc&) {
        }
        return true;
    });
    if (!held || Discarded())
        return Settled::Unknown;
    const bool latest = *held + 1 == pendingUploads_.Count();
    const std::optional<uint64_t> changesAtUpload = pendingUploads_.ChangeCountAt(*held);
    // Stored with its reply lost: the document goes on from that revision,
    // and the uploads after it, made against the one before, were refused.
    pendingUploads_.Clear();
    revisionAuthor_ = author;
    if (!xmlForm_ && !currentForm)
        GoOnFromOwnUpload(*copy);
    project_->serverTimestamp = revision;
    RunKeepingWindowsPainted([&] { return merger_->SetBase(*copy); });
    TakeServerForm(currentForm);
    // The latest one is this save's own, which then ends stored.
    if (!latest)
        NoteEarlierSaveStored(changesAtUpload);
    return latest ? Settled::Stored : Settled::Unknown;
}

void KestrelmondeDoc::TakeTimeline(const ServerTimeline& timeline) {
    if (!HasUnconfirmedUpload())
        return;
    for (const HeardRevision& heard : timeline.revisions) {
        if (heard.revision == project_->serverTimestamp)
            pendingUploads_.HeardBase(heard.lastAsked);
        else if (heard.revision > project_->serverTimestamp)
            pendingUploads_.FirstHeard(heard.revision, heard.firstHeard);
    }
    NoteOutcomeAwaited();
}

bool KestrelmondeDoc::TakeOwnStoresHeard(const ServerTimeline& timeline) {
    bool took = false;
    for (const auto& copy : timeline.ownCopies) {
        if (!HasUnconfirmedUpload())
            break;
        if (copy->revision <= project_->serverTimestamp)
            continue;
        auto stored = std::make_unique<Project>();
        std::vector<Guid> deletedNamed;
        const bool read = RunKeepingWindowsPainted([&] {
            try {
                XMLSerializerPtr serializer;
                return ReadServerCopy(copy->bytes, copy->currentForm, *stored, serializer, &deletedNamed).ok;
            } catch (const std::bad_alloc&) {
                return false;
            }
        });
        if (Discarded())
            return took;
        // The copy read may be a later revision than the one whose author
        // was heard: then who stored it is not known.
        if (!read || stored->serverTimestamp != copy->revision)
            continue;
        const HeardRevision* heard = timeline.Find(copy->revision);
        const PendingUploads::Clock::time_point at = heard ? heard->firstHeard : PendingUploads::Clock::now();
        if (TakeOwnLostUpload(*stored, deletedNamed, copy->author, at) == LostUpload::Taken) {
            TakeServerForm(copy->currentForm);
            took = true;
        }
    }
    // The bases found for a copy not taken are of no use to the merge of
    // the newer one, which finds its own.
    possibleBases_.reset();
    return took;
}

bool KestrelmondeDoc::TakeWatcherTimeline() {
    DocumentHost* host = DocumentHost::Instance();
    if (!host || !HasUnconfirmedUpload())
        return false;
    const std::optional<ServerTimeline> timeline = host->WatchTimeline(this);
    if (!timeline)
        return false;
    TakeTimeline(*timeline);
    return TakeOwnStoresHeard(*timeline);
}

void KestrelmondeDoc::NoteOutcomeAwaited() {
    DocumentHost* host = DocumentHost::Instance();
    if (host && host->IsWatched(this))
        host->SetOutcomeAwaited(this, HasUnsettledUpload());
}

bool KestrelmondeDoc::BuildUpload(bool currentForm, std::vector<uint8_t>& bytes) {
    // What is sent is kept until a reply says whether the server stored it,
    // as the server would hold it: the current form's upload is the whole
    // project; the older form's holds only what changed, which the server
    // puts in place of its own, so the whole project is kept in that form.
    try {
        std::vector<uint8_t> whole;
        if (currentForm) {
            if (!serializer_->Compress(bytes))
                return false;
            whole = bytes;
        } else if (!WriteBinaryProject(*project_, bytes, true) || !WriteBinaryProject(*project_, whole)) {
            return false;
        }
        pendingUploads_.Keep(std::move(whole), currentForm, *project_,
                             merger_->HasBase() ? &merger_->GetBase() : nullptr);
        pendingUploads_.SetLatestChangeCount(ChangeCount());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void KestrelmondeDoc::TakeBinaryForm(const BinaryFormatLoss& loss) {
    auto stored = std::make_unique<Project>();
    const bool read = RunKeepingWindowsPainted([&] {
        try {
            return ReadBackBinaryForm(*project_, *stored);
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
    // Without the memory for it the document keeps what it shows; the
    // server holds the upload all the same.
    if (read)
        TakeStoredForm(std::move(stored), loss.ChangesImages());
}

void KestrelmondeDoc::TakeUploaded(int64_t revision) {
    project_->isNew = false;
    project_->serverTimestamp = revision;
    revisionAuthor_ = ReadServerConnection().settings.userLogin;
    project_->MarkAllSynchronized();
    const std::u16string title = ServerTitle(project_->serverDocumentName);
    if (manager_)
        manager_->SetTitle(this, title);
    else
        SetTitle(title);
    SetModifiedFlag(false);
    if (DocumentHost* host = DocumentHost::Instance()) {
        if (RecentFileList* recent = host->GetRecentFileList()) {
            recent->AddServerDocument(Utf8ToWide(project_->serverDocumentName), project_->id);
            host->Documents().NotifyRecentFilesChanged();
        }
    }
    RegisterWatch();
    RunKeepingWindowsPainted([&] { return merger_->SetBase(*project_); });
    project_->undoHistory->ClearUndo();
    project_->undoHistory->ClearRedo();
}

void KestrelmondeDoc::ReloadAfterFailedMerge(const std::u16string& otherUser) {
    const PromptAnswer answer =
        ShowMessage(FormatTranslatedMessage(
                        "MessageBox",
                        "Automatic merge of local and server changes made by user '%1%' is impossible.\n\n"
                        "Click 'OK' to reload server changes with lost of recent local modification",
                        otherUser),
                    PromptButtons::OkCancel, PromptIcon::Warning);
    if (answer != PromptAnswer::Ok)
        return;
    // She chose the server's copy: the watcher asks nothing more about
    // this document, whatever it heard while the box stood.
    reloadChosen_ = true;
    UnregisterWatch();
    // The document cannot go while its own command runs: the host closes it
    // and opens the server's copy once documents may close.
    if (DocumentHost* host = DocumentHost::Instance())
        host->ReopenFromServerLater(this, project_->id, Utf8ToWide(project_->serverDocumentName));
}

// What a merge as the older form holds the project put aside.
struct KestrelmondeDoc::OwnEdits {
    Project project;  // the document's content, its objects themselves
    std::vector<UndoRecord> undo;
    std::vector<UndoRecord> redo;
    std::unique_ptr<Project> base;  // the revision the edits were made against
    // The uploads of earlier saves still awaiting their reply, measured
    // against that revision.
    PendingUploads uploads;
    std::string revisionAuthor;  // who stored that revision, where known
    bool xmlForm = false;
    bool modified = false;
};

bool KestrelmondeDoc::SaveOnServer() {
    std::unique_ptr<OwnEdits> own;
    Upload outcome = Upload::Failed;
    try {
        outcome = UploadMerging(own);
    } catch (const std::bad_alloc&) {
        ShowSaveError("The project could not be put into the server's form (out of memory).");
    }
    if (Discarded())
        return false;
    NoteOutcomeAwaited();
    if (outcome == Upload::Saved || !own)
        return outcome == Upload::Saved;
    if (outcome == Upload::Unanswered) {
        // The merge may be on the server: the window keeps what it sent, and
        // the image of it, so that the next save or the watcher knows that
        // revision for the document's own and goes on from it. Given back,
        // the edits would meet it as another's revision that added the same
        // objects: a conflict. The user accepted the form's loss at the
        // question; the undo steps before the merge go, as a stored save's do.
        SetModifiedFlag(true);
        // That mark is no edit since the upload: were it found stored later,
        // nothing would be left to save.
        pendingUploads_.SetLatestChangeCount(ChangeCount());
    } else {
        // Nothing was stored: the document is again what it was before the
        // save.
        GiveBackOwnEdits(*own);
        NoteOutcomeAwaited();
    }
    return false;
}

KestrelmondeDoc::Upload KestrelmondeDoc::UploadMerging(std::unique_ptr<OwnEdits>& own) {
    // Whose changes were merged in, for the word that the save brought them.
    std::u16string mergedFrom;
    UploadChoices choices;
    std::u16string conflictLogin;
    for (int merges = 0;; ++merges) {
        const bool currentForm = ChooseUploadForm(choices);
        Upload upload = Upload::Conflict;
        if (currentForm && own) {
            // The user converts after this save merged as the older form
            // holds the project: that merge cut it down to a form the upload
            // no longer takes. Nothing of this save was stored, so the merge
            // of the revision the last upload met starts again from the
            // project as the user made it.
            GiveBackOwnEdits(*own);
            own.reset();
        } else {
            conflictLogin.clear();
            upload = UploadOnce(conflictLogin, choices, currentForm);
        }
        if (upload == Upload::Saved && !mergedFrom.empty())
            NoteMergedChanges(mergedFrom);
        if (upload != Upload::Conflict)
            return upload;
        if (merges == maxServerMerges)
            break;
        switch (MergeNewerRevision(conflictLogin, choices, own)) {
            case Newer::Merged: mergedFrom = conflictLogin; break;
            case Newer::TakenAsOwn:
                // Her earlier upload, stored, is all the document holds:
                // storing it again would only make a second revision of it.
                if (!IsModified() && mergedFrom.empty())
                    return Upload::Saved;
                break;
            case Newer::NothingNewer: break;
            case Newer::Failed: return Upload::Failed;
        }
    }
    ShowNewerChangesKeepComing();
    return Upload::Failed;
}

KestrelmondeDoc::Newer KestrelmondeDoc::MergeNewerRevision(std::u16string& conflictLogin,
                                                           const UploadChoices& choices,
                                                           std::unique_ptr<OwnEdits>& own) {
    // Another user stored a newer revision: merge it in and try again.
    std::unique_ptr<Project> other;
    bool otherCurrentForm = false;
    std::vector<Guid> deletedNamed;
    // Only a revision of the user's own login can be one of the uploads
    // awaiting their reply; who stored it is asked only while there are any.
    std::string author;
    PendingUploads::Clock::time_point copyRead;
    // Her own store the watcher read while the window was held, and a
    // colleague's on top of it: hers is taken first, and his is merged
    // against it. A merge as the older form holds the project keeps her
    // uploads aside, and stays with what it found.
    const bool tookHers = !own && TakeWatcherTimeline();
    for (int reads = 0;; ++reads) {
        other = std::make_unique<Project>();
        XMLSerializerPtr otherSerializer;
        deletedNamed.clear();
        if (!LoadProjectFromServer(*other, otherSerializer, project_->id, &otherCurrentForm, &deletedNamed) ||
            Discarded())
            return Newer::Failed;
        copyRead = ElapsedClock::Answered(LastServerAnswerDate());
        // Her own store, which the watcher heard and the document took in
        // just now, is all the server holds that is newer: there is nothing
        // to merge.
        if (other->serverTimestamp == project_->serverTimestamp)
            return tookHers ? Newer::TakenAsOwn : Newer::NothingNewer;
        if (!HasUnconfirmedUpload())
            break;
        // The revision was on the server when this copy came, whether or not
        // a newer one makes the loop read it again: it counts from its first
        // read.
        pendingUploads_.FirstHeard(other->serverTimestamp, copyRead);
        // An author not learnt is never taken for another's: the copy may
        // be the user's own upload. A newer revision is read again; without
        // an answer the save fails as the connection did, before anything
        // is merged.
        RevisionHeard newer;
        const CopyAuthor told = AuthorOfCopy(*other, author, newer);
        if (Discarded())
            return Newer::Failed;
        if (told == CopyAuthor::Known) {
            // The question and the status bar name who stored what is merged.
            if (!author.empty())
                conflictLogin = Utf8ToWide(author);
            break;
        }
        if (told != CopyAuthor::NewerCame)
            return Newer::Failed;
        // The newer revision was on the server when the answer came: it
        // counts from then, not from the read of it that follows.
        if (newer.revision > other->serverTimestamp)
            pendingUploads_.FirstHeard(newer.revision, newer.at);
        if (reads == maxServerMerges) {
            ShowNewerChangesKeepComing();
            return Newer::Failed;
        }
    }
    if (otherCurrentForm && !xmlForm_ && own) {
        // A colleague converted the document after this save merged as the
        // older form holds it: that merge cut the project down to a form the
        // server no longer keeps. Nothing of this save was stored, so the
        // merge starts again from the project as it was.
        GiveBackOwnEdits(*own);
        own.reset();
    }
    const LostUpload lost = TakeOwnLostUpload(*other, deletedNamed, author, copyRead);
    if (Discarded())
        return Newer::Failed;
    // A copy in the current form means a conversion (the colleague's, or
    // the user's own stored upload): the merge takes the form with the
    // content, and the upload that follows is in it. The older form's
    // questions no longer apply, and sending that form would convert the
    // work back.
    TakeServerForm(otherCurrentForm);
    if (lost == LostUpload::Taken)
        return Newer::TakenAsOwn;
    const bool asStoredForm = choices.formLossAccepted && !choices.conversionAccepted && !xmlForm_;
    const std::string otherAuthor = WideToUtf8(conflictLogin);
    const bool merged = asStoredForm ? MergeStoredServerCopy(std::move(other), otherAuthor, own)
                                     : MergeServerCopy(std::move(other), otherAuthor);
    if (Discarded())
        return Newer::Failed;
    if (!merged) {
        ReloadAfterFailedMerge(conflictLogin);
        return Newer::Failed;
    }
    return Newer::Merged;
}

void KestrelmondeDoc::NoteMergedChanges(const std::u16string& otherUser) {
    if (DocumentHost* host = DocumentHost::Instance())
        host->ShowStatusNote(FormatTranslatedMessage(
            "MessageBox", "Changes stored on the server by user '%1%' were merged in before saving.",
            otherUser));
}

void KestrelmondeDoc::NoteEarlierSaveStored(std::optional<uint64_t> changesAtUpload) {
    // Unchanged since that upload, the document is the server's revision:
    // nothing is left to save.
    if (changesAtUpload == ChangeCount())
        SetModifiedFlag(false);
    // Her save was told as failed, and nothing else shows that it was not.
    if (DocumentHost* host = DocumentHost::Instance())
        host->ShowStatusNote(
            FormatTranslatedMessage("MessageBox", "Your earlier save of '%1%' reached the server after all.",
                                    Utf8ToWide(project_->serverDocumentName)));
}

void KestrelmondeDoc::GoOnFromOwnUpload(Project& stored) {
    MarkChangedAgainst(*project_, stored);
    // The marks stay where the document holds what the upload holds: a step
    // made before would find them as it left them and put back its image's,
    // measured against the revision before, which lacks what the upload
    // first sent: an undo that takes such an object back would not name it
    // deleted, and one that brings back what the upload deleted would not
    // mark it new.
    project_->undoHistory->MeasureAgainstNewCopy();
}

std::unique_ptr<Project> KestrelmondeDoc::MergedWithServerCopy(std::unique_ptr<Project> serverCopy,
                                                               bool asStoredForm) {
    auto merged = std::make_unique<Project>();
    // Used up by this merge: the uploads they stand for are settled by it or
    // looked at anew at the next one.
    std::optional<PossibleBases> possible = std::exchange(possibleBases_, std::nullopt);
    if (pendingUploads_.Empty())
        possible.reset();
    const PossibleBases* bases = possible ? &*possible : nullptr;
    const bool mergedOk = RunKeepingWindowsPainted([&] {
        merger_->TakeOther(*serverCopy);
        serverCopy.reset();
        return asStoredForm ? MergeStoredForm(*merger_, *project_, *merged, bases)
                            : merger_->Merge(*project_, *merged, bases);
    });
    if (!mergedOk || Discarded())
        merged.reset();
    return merged;
}

bool KestrelmondeDoc::MergeServerCopy(std::unique_ptr<Project> serverCopy, const std::string& author,
                                      bool asStoredForm) {
    std::unique_ptr<Project> merged = MergedWithServerCopy(std::move(serverCopy), asStoredForm);
    if (!merged)
        return false;
    ReplaceProject(std::move(merged));
    revisionAuthor_ = author;
    // The next merge, at a save or the watcher's next find, compares against
    // the revision just taken: measured against the one opened, the changes
    // taken now would count as the document's own and meet the server's
    // later ones as conflicts. The document's unsaved edits stay differences
    // from it. The uploads awaiting their reply were made against an older
    // revision: none of them can be stored now.
    merger_->TakeOtherAsBase();
    pendingUploads_.Clear();
    NoteOutcomeAwaited();
    return true;
}

bool KestrelmondeDoc::MergeStoredServerCopy(std::unique_ptr<Project> serverCopy, const std::string& author,
                                            std::unique_ptr<OwnEdits>& own) {
    if (own)  // a later merge of the same save: the first one put them aside
        return MergeServerCopy(std::move(serverCopy), author, true);
    auto kept = std::make_unique<OwnEdits>();
    std::unique_ptr<Project> merged = MergedWithServerCopy(std::move(serverCopy), true);
    if (!merged)
        return false;
    emit ProjectAboutToBeReplaced();
    // Moved aside, not copied: the objects, and the steps that name them,
    // stay as they are.
    kept->project.MoveContentFrom(*project_);
    kept->undo.swap(project_->undoHistory->undoStack);
    kept->redo.swap(project_->undoHistory->redoStack);
    kept->xmlForm = xmlForm_;
    kept->modified = IsModified();
    own = std::move(kept);
    MoveInReplacement(std::move(merged));
    own->revisionAuthor = std::exchange(revisionAuthor_, author);
    merger_->TakeOtherAsBase(&own->base);
    own->uploads = std::exchange(pendingUploads_, PendingUploads{});
    return true;
}

void KestrelmondeDoc::GiveBackOwnEdits(OwnEdits& own) {
    emit ProjectAboutToBeReplaced();
    project_->MoveContentFrom(own.project);
    UndoHistory& history = *project_->undoHistory;
    history.DropAdditions();
    history.undoStack.swap(own.undo);
    history.redoStack.swap(own.redo);
    AfterProjectTakenIn();
    emit ProjectReplaced();
    merger_->PutBackBase(std::move(own.base));
    // The uploads of earlier saves that may be stored are recorded again:
    // the edits given back go on from them as before. The uploads since the
    // merge left no record, since the server told that it did not store them.
    pendingUploads_ = std::move(own.uploads);
    revisionAuthor_ = std::move(own.revisionAuthor);
    xmlForm_ = own.xmlForm;
    SetModifiedFlag(own.modified);
}

KestrelmondeDoc::LostUpload KestrelmondeDoc::TakeOwnLostUpload(const Project& serverCopy,
                                                               const std::vector<Guid>& deletedNamed,
                                                               const std::string& author,
                                                               PendingUploads::Clock::time_point heard) {
    possibleBases_.reset();
    if (pendingUploads_.Empty())
        return LostUpload::None;
    // A colleague can make the very change an upload made: only the user's
    // own login can have stored one of them.
    const bool ownLogin = !author.empty() && author == ReadServerConnection().settings.userLogin;
    std::optional<size_t> held;
    PendingUploads::BuiltOn builtOn;
    const PendingUploads::Clock::time_point firstHeard =
        pendingUploads_.FirstHeard(serverCopy.serverTimestamp, heard);
    RunKeepingWindowsPainted([&] {
        if (ownLogin)
            held = pendingUploads_.HeldIndex(serverCopy);
        if (!held)
            builtOn = pendingUploads_.PossiblyBuiltOn(
                serverCopy, deletedNamed,
                PendingUploads::Heard{
                    .at = firstHeard,
                    .quickest = std::chrono::milliseconds(GetServerTimeouts().quickestStoreOnTop)});
        return true;
    });
    if (Discarded())
        return LostUpload::None;
    if (held) {
        // The server's revision is this document's own earlier upload, whose
        // reply was lost: it is the base of every edit since, and the
        // document goes on from that revision without a merge. An upload of
        // changed objects must send what the document holds otherwise.
        const std::optional<uint64_t> changesAtUpload = pendingUploads_.ChangeCountAt(*held);
        pendingUploads_.Clear();
        revisionAuthor_ = author;
        if (!xmlForm_) {
            Project stored;
            stored.CopyFrom(serverCopy, ProjectCopyOptions{.withHistory = false, .taken = {}});
            GoOnFromOwnUpload(stored);
        }
        project_->serverTimestamp = serverCopy.serverTimestamp;
        RunKeepingWindowsPainted([&] { return merger_->SetBase(serverCopy); });
        NoteOutcomeAwaited();
        NoteEarlierSaveStored(changesAtUpload);
        return LostUpload::Taken;
    }
    // Someone stored it on the revision before the uploads or on one of
    // them, whichever was stored; what only one upload sent, found in the
    // copy, rules out the ones before it, and what an upload lacked, found
    // in the copy, rules out that one. Measured against a base it was not
    // built on, the merge would undo that side's changes, so it runs
    // against each one it may have been built on.
    const size_t count = builtOn.uploads.size();
    possibleBases_ = PossibleBases{
        .ownBase = builtOn.base,
        .count = count,
        .read = [this, uploads = std::move(builtOn.uploads)](
                    size_t k) { return pendingUploads_.ReadBack(uploads.at(k)); },
    };
    return LostUpload::MayBeBuiltOn;
}

void KestrelmondeDoc::TakeServerForm(bool currentForm) {
    if (currentForm)
        xmlForm_ = true;
}

bool KestrelmondeDoc::OnSaveOnServerAs() {
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    const std::optional<std::u16string> name = chooseServerName ? chooseServerName() : AskServerName();
    if (!name)
        return false;
    const StorageIdentity before = CaptureIdentity();
    project_->serverTimestamp = 0;
    project_->MarkAllNew();
    // The watch entry stays the old identity's until the upload is known
    // stored: a failed save gives that identity back with what the watcher
    // heard and the question it answered.
    project_->serverDocumentName = WideToUtf8(*name);
    project_->id = NewGuid();
    for (auto& iteration : project_->iterations)
        iteration->RegenerateGuids();

    WaitCursor wait;
    storageKind_ = StorageServer;
    SetPathNameOnly({});
    // The document becomes a server document only once it is stored there.
    if (!SaveOnServer())
        return TakeStoredUploadOrRestore(before);
    ShowMessage(Translator::Translate("MessageBox", "Document has been successfully saved on server."),
                PromptButtons::Ok, PromptIcon::Information);
    return true;
}

bool KestrelmondeDoc::TakeStoredUploadOrRestore(const StorageIdentity& before) {
    // Without a reply (Cancel, a lost or cut one) the server may have stored
    // the upload all the same: a document under the new name that nobody
    // knows of, and a second try would make another.
    const std::u16string name = Utf8ToWide(project_->serverDocumentName);
    const std::u16string failure = std::exchange(newDocumentFailure_, {});
    const std::optional<ElapsedClock::time_point> ended = std::exchange(newDocumentEnded_, std::nullopt);
    // The upload as sent, to know the copy by: one found is hers only where
    // nobody has stored on it yet. Otherwise the seeking that follows
    // leaves it alone and tells her where it is.
    std::unique_ptr<SavedAsCopy> saved = ended ? NoteSavedAs() : nullptr;
    const auto ownOrUnknown = [&](int64_t found) {
        return saved && ReadOwnStoredCopy(*saved, found) ? StoredUpload::Yes : StoredUpload::Unknown;
    };
    int64_t revision = 0;
    StoredUpload stored = ended ? FindStoredUpload(project_->id, revision, *ended) : StoredUpload::No;
    if (stored == StoredUpload::Yes && !Discarded())
        stored = ownOrUnknown(revision);
    // The upload's failure is told only where it did not end stored.
    if (stored != StoredUpload::Yes && !failure.empty() && !Discarded()) {
        ShowMessage(failure);
        // She may have read the box for a while: a store of hers that came
        // meanwhile is told at once, with no word that it may still come.
        std::string author;
        int64_t heard = 0;
        if (stored == StoredUpload::Unknown && revision == 0 && !Discarded() &&
            AskRowVersion(ReadServerConnection().settings, project_->id, author, heard) && heard != 0 &&
            !Discarded()) {
            revision = heard;
            stored = ownOrUnknown(revision);
        }
    }
    if (Discarded())
        return false;
    if (stored == StoredUpload::Yes) {
        // What it holds is this project as it is, in the current form: the
        // upload was its last act.
        pendingUploads_.Clear();
        xmlForm_ = true;
        TakeUploaded(revision);
        ShowMessage(
            FormatTranslatedMessage("MessageBox",
                                    "The server has stored the document as '%1%', although its "
                                    "reply did not arrive.\nThe document is now that server document.",
                                    name),
            PromptButtons::Ok, PromptIcon::Information);
        return true;
    }
    // Until no store can come, the window looks for the new document.
    if (stored != StoredUpload::Unknown)
        saved.reset();
    RestoreIdentity(before);
    SeekCopy(std::move(saved), ended.value_or(ElapsedClock::now()));
    if (stored == StoredUpload::Unknown)
        ShowMessage(FormatTranslatedMessage("MessageBox",
                                            "It could not be found out whether the server stored the "
                                            "document as '%1%'.\nIt may still appear on the server "
                                            "during the next minutes.\nLook for it in 'Open Document "
                                            "From Server' before you save it on the server again.",
                                            name),
                    PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

}  // namespace km
