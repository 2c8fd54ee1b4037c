#pragma once
// One open project: its model and how it is stored. Opening reads any of the three file formats; saving
// writes the chosen one without ever leaving a half-written file, and merges changes that another instance
// saved to the same file meanwhile.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelObject.h"
#include "model/file/StorageKind.h"
#include "model/merge/PossibleBases.h"
#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"
#include "shell/document/PendingUploads.h"
#include "shell/document/SavedAsCopy.h"
#include "shell/document/ServerTimeline.h"
#include "shell/document/ShellDocument.h"

class QWidget;

namespace km {

class DocumentManager;
class DocumentWindow;
struct BinaryFormatLoss;
struct ImageChanges;
class Iteration;
class Merger;
class Project;
class Story;
class Task;

// The document announces each kind of change of its project with a signal
// of its own, so that the tree, the view, the ribbon and the sheets can
// follow what changed instead of being told one by one.
class KestrelmondeDoc : public ShellDocument {
    Q_OBJECT
public:
    KestrelmondeDoc();
    ~KestrelmondeDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::u16string& path) override;
    bool SaveModified() override;
    void OnCloseDocument() override;
    bool DoSave(const std::optional<std::u16string>& path);
    bool DoFileSave();

    bool SaveProjectToFile(const std::u16string& path, StorageKind kind);
    void ReplaceProject(std::unique_ptr<Project> project);
    // The project as its storage now holds it, after a save in a form that
    // could not hold all of it; the undo history stays while it applies
    // (imagesChanged: what was lost is in the objects' undo images).
    void TakeStoredForm(std::unique_ptr<Project> project, bool imagesChanged);
    bool UndoRedo(bool redo);
    // The apply transaction (KestrelmondeDocApply.cpp), the one way a page
    // changes an object: the undo step is opened before `change` runs (for
    // a never-applied object, the step the tree held for its addition is
    // taken back instead) and recorded after it with `page`; the document
    // is marked modified and ObjectChanged announced once. The object is
    // no longer new afterwards. The caller decides beforehand whether
    // there is anything to apply.
    void ApplyChange(Project& project, int page, const std::function<void()>& change);
    void ApplyChange(Iteration& iteration, int page, const std::function<void()>& change);
    void ApplyChange(Story& story, int page, const std::function<void()>& change);
    void ApplyChange(Task& task, int page, const std::function<void()>& change);
    // A change that records no undo step (the budget password, which
    // empties the history or leaves it), marked and announced as any other
    // change of `object` when `change` answers true.
    bool ChangeWithoutStep(ModelObject& object, const std::string& command,
                           const std::function<bool()>& change);
    // Tests turn on a check that the top undo steps still apply to their
    // objects after each command (model/undo/UndoGuard.h): it runs now and
    // once more after the events the command posted. Nothing when off.
    void CheckUndoGuard(const std::string& command);
    // A change under way (a tree command, an apply): its step is open and
    // the model half changed, so the guard waits for its end, where it
    // checks after `command` (nothing when empty).
    void BeginChange() { ++changesUnderWay_; }
    void EndChange(const std::string& command);
    // Server storage (KestrelmondeDocServer.cpp).
    bool OpenFromServer(const Guid& guid);
    bool SaveOnServer();
    bool OnSaveOnServerAs();
    // An upload awaits the reply that says whether the server stored it.
    bool HasUnconfirmedUpload() const { return !pendingUploads_.Empty(); }
    // One of them may still be stored: neither a reply nor the server's
    // revision has settled it.
    bool HasUnsettledUpload() const { return pendingUploads_.AnyUnsettled(); }
    // What the server watcher's thread heard while the window was busy
    // elsewhere: the last hearing of the revision the uploads were made
    // against settles those no store of which can come any more
    // (PendingUploads::HeardBase), and each newer revision counts from the
    // moment it was first heard.
    void TakeTimeline(const ServerTimeline& timeline);
    // Her own stores the watcher read while their outcome was awaited,
    // oldest first, each taken where it is one of the uploads
    // (TakeOwnLostUpload): a colleague's revision on top of one is then
    // merged against it. True when one was taken.
    bool TakeOwnStoresHeard(const ServerTimeline& timeline);
    // When the server was last found holding that revision while uploads
    // awaited their outcome.
    std::optional<PendingUploads::Clock::time_point> BaseHeardAt() const {
        return pendingUploads_.BaseHeardAt();
    }
    // Who stored the revision the document stands on, where the window
    // learnt it; empty when not known.
    const std::string& RevisionAuthor() const { return revisionAuthor_; }
    // How the server's newer copy stands to the uploads still awaiting their
    // reply. Taken: stored under the user's own login, it is one of them,
    // whose reply was lost; the document takes its revision as its base and
    // goes on from it without a merge, and the uploads are no longer
    // awaited. Otherwise someone stored it, on the revision before the
    // uploads or on one of them; the next merge of it (MergeServerCopy)
    // runs against each base it may have been built on, and once a merge
    // is taken in the uploads are no longer awaited.
    enum class LostUpload { None, Taken, MayBeBuiltOn };
    // `deletedNamed`: the objects the copy names as deleted; `author`: the
    // login that stored it, empty when not known; `heard`: a moment at or
    // after the reply that showed the copy.
    LostUpload TakeOwnLostUpload(const Project& serverCopy, const std::vector<Guid>& deletedNamed,
                                 const std::string& author, PendingUploads::Clock::time_point heard);
    // The server's copy just read was in the current form (the XML one):
    // someone converted the document, so its next upload is in that form
    // too and asks nothing of the older one.
    void TakeServerForm(bool currentForm);
    // Merges the server's newer copy (another user's revision) with the
    // project and takes the result in, keeping the modified flag; the copy
    // becomes the merge base. False, with the document as it was, when the
    // two cannot be merged. `asStoredForm`: a save in the older binary
    // form whose losses the user accepted merges the project as that form
    // holds it (model/merge/StoredFormMerge.h).
    // `author`: who stored the copy, where known.
    bool MergeServerCopy(std::unique_ptr<Project> serverCopy, const std::string& author = {},
                         bool asStoredForm = false);
    // How many times one save merges another user's newer revision before
    // it gives up; a server that keeps answering so must not hang the save.
    static int maxServerMerges;
    // A Save On Server As whose new document the server may still store
    // (KestrelmondeDocSavedCopy.cpp): the document went back to what it
    // was, and the watcher looks for that document. Whether this document
    // saved itself as `id` and may still become it.
    bool SeeksCopy(const Guid& id) const;
    // The server holds `id` at `revision`: the document becomes that server
    // document where it is still what it went back to and the server's copy
    // is exactly its upload; edits made since stay unsaved changes against
    // that copy. False, telling nothing, otherwise. Either way the document
    // no longer seeks it.
    bool TakeFoundCopy(const Guid& id, int64_t revision);
    void ForgetSoughtCopy(const Guid& id);
    // The name dialog of Save On Server As; tests answer it.
    std::function<std::optional<std::u16string>()> chooseServerName;

    // The budget password commands (KestrelmondeDocPassword.cpp).
    void OnSetPassword();
    void OnRemovePassword();
    // The project's work types changed: the ribbon's filter lists them
    // anew and the document's filter shows all types.
    void TakeWorkTypes();

    // The extension of a chosen file picks its format; exact, case-sensitive.
    static StorageKind StorageKindForPath(const std::u16string& path);
    // What Save As proposes: the file's own name, else the project's.
    QString ProposedFileName() const;

    Project& GetProject() const { return *project_; }
    StorageKind GetStorageKind() const { return storageKind_; }
    Merger& GetMerger() const { return *merger_; }
    // The window that shows the project (its tree) and the view beside it
    // register here; the document asks the window, and hands both on to
    // those above it (TreeViewOf, ViewOf) without knowing them.
    DocumentWindow* GetWindow() const { return window_; }
    void SetWindow(DocumentWindow* window) { window_ = window; }
    QWidget* GetViewWidget() const { return view_; }
    void SetViewWidget(QWidget* view) { view_ = view; }
    void SetDocumentManager(DocumentManager* manager) { manager_ = manager; }

    // The dialogs of New and Save As; tests answer them.
    std::function<std::optional<int>()> chooseProjectType;
    std::function<std::optional<std::u16string>()> chooseSavePath;

    // ShellDocument
    const WorkTypeList* GetWorkTypes() const override;
    SavePromptResult PromptSaveChanges() override;
    bool HasSelectedNode() const override;
    void ReselectNode() override;
    bool CanGoToUpperNode() const override;
    void GoToUpperNode() override;
    bool HasView() const override { return view_ != nullptr; }
    ShownSheet GetShownSheet() const override;
    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;
    // Closed while one of its handlings ran events (a server call, a box):
    // kept alive only until that handling returns, which does nothing more
    // to it (DocumentManager::Hold).
    bool Discarded() const;

signals:
    // An edit, an undo and a redo are announced alike, by what changed. One
    // object's own fields changed, or the order of its children; `page` is
    // the sheet page the change came from (0 when none did).
    void ObjectChanged(km::ModelObject* object, int page);
    // A child was added to, or removed from, `parent`. A removed child is
    // still in memory while it is announced (an undo frees it after), so
    // what showed it may still find it by its address.
    void ChildAdded(km::ModelObject* parent, km::ModelObject* child);
    void ChildRemoved(km::ModelObject* parent, const km::Guid& child);
    // The whole project was replaced (a merge, a reload); every object
    // pointer taken before is gone.
    void ProjectReplaced();
    // A project was read in from a file or the server: what shows it is
    // made anew.
    void ProjectLoaded();
    // Just before the project is replaced: what points into it must let go.
    void ProjectAboutToBeReplaced();
    void WorkTypesChanged();

private:
    // Unanswered: no reply came, so the server may hold the upload.
    enum class Upload { Saved, Conflict, Failed, Unanswered };
    // What the user agreed to in this save, each asked at most once: to
    // convert a document the server keeps in the older binary form, and to
    // what that form loses.
    struct UploadChoices {
        bool conversionAccepted = false;
        bool formLossAccepted = false;
    };
    // Whether the next upload is in the current form: for a document the
    // server keeps in the older one, the user is asked.
    bool ChooseUploadForm(UploadChoices& choices);
    Upload UploadOnce(std::u16string& conflictLogin, UploadChoices& choices, bool currentForm);
    // Right after an upload whose outcome is unknown, and while the server
    // answers: a newer revision of the user's own login that is one of the
    // kept uploads settles them (Stored when that is the upload just sent);
    // the revision they were made against settles those no store of which
    // can come any more (NotStored when the upload just sent is one).
    enum class Settled { Stored, NotStored, Unknown };
    Settled SettleLostUpload();
    // Tells the watcher whether an upload's outcome is still unknown: it
    // then asks the server every few seconds.
    void NoteOutcomeAwaited();
    // What the watcher heard of this document meanwhile, taken before a
    // save judges a newer revision; true when her own store was taken in.
    bool TakeWatcherTimeline();
    // The upload's bytes in the form chosen; what is sent is kept until a
    // reply says whether it was stored. False when memory ran out.
    bool BuildUpload(bool currentForm, std::vector<uint8_t>& bytes);
    // After an upload in the older binary form that lost part of the
    // project: the project as the server now holds it.
    void TakeBinaryForm(const BinaryFormatLoss& loss);
    struct StorageIdentity;
    StorageIdentity CaptureIdentity();
    void RestoreIdentity(const StorageIdentity& identity);
    bool TakeStoredUploadOrRestore(const StorageIdentity& before);
    // Before the identity goes back: the new document as uploaded. After:
    // the document seeks it, recognising itself by what it went back to.
    std::unique_ptr<SavedAsCopy> NoteSavedAs() const;
    void SeekCopy(std::unique_ptr<SavedAsCopy> saved, ElapsedClock::time_point ended);
    // Becomes the server document whose copy `stored` holds the upload.
    void BecomeCopy(const SavedAsCopy& saved, Project& stored);
    // The server's copy of the new document at `revision`, read, where it
    // holds exactly what `saved` sent: her upload, with nobody's store on
    // it yet. Null otherwise, and when the document was discarded while
    // it was read.
    std::unique_ptr<Project> ReadOwnStoredCopy(const SavedAsCopy& saved, int64_t revision);
    void TakeUploaded(int64_t revision);
    // The save's merges and uploads until one is stored (SaveOnServer).
    struct OwnEdits;
    Upload UploadMerging(std::unique_ptr<OwnEdits>& own);
    // The newer revision a save met, merged in, or taken as the document's
    // own lost upload; Failed when the save cannot go on.
    // NothingNewer: the server holds the revision the document stands on.
    enum class Newer { Merged, TakenAsOwn, NothingNewer, Failed };
    // conflictLogin, the login the upload's reply named, becomes that of
    // the copy's author where the window asked who stored it.
    Newer MergeNewerRevision(std::u16string& conflictLogin, const UploadChoices& choices,
                             std::unique_ptr<OwnEdits>& own);
    // A merge as the older form holds the project, taken in ahead of its
    // upload: the document's own project, and the merge base it was
    // measured against, are put aside first (into `own`, once a save) so
    // that a save that stores nothing gives them back.
    bool MergeStoredServerCopy(std::unique_ptr<Project> serverCopy, const std::string& author,
                               std::unique_ptr<OwnEdits>& own);
    void GiveBackOwnEdits(OwnEdits& own);
    // The server's copy merged with the project (see MergeServerCopy); null
    // on a conflict.
    std::unique_ptr<Project> MergedWithServerCopy(std::unique_ptr<Project> serverCopy, bool asStoredForm);
    // ReplaceProject once ProjectAboutToBeReplaced has been announced.
    void MoveInReplacement(std::unique_ptr<Project> project);
    void RegisterWatch();
    void UnregisterWatch();
    void ReloadAfterFailedMerge(const std::u16string& otherUser);
    void NoteMergedChanges(const std::u16string& otherUser);
    // The server turned out to hold an upload of an earlier save, which was
    // told as failed, and the document went on from it: the user is told,
    // and the document stays modified only if it changed since that upload
    // was built (`changesAtUpload`: ChangeCount then, none when unknown).
    void NoteEarlierSaveStored(std::optional<uint64_t> changesAtUpload);
    // In the older form, the document goes on from its own upload `stored`:
    // what it holds otherwise is marked to be sent, and the steps made
    // before, whose images hold the state against the revision before, are
    // applied as after a save, so that what an undo or redo takes back or
    // brings back is sent too.
    void GoOnFromOwnUpload(Project& stored);
    void NewSerializer();
    void AfterProjectTakenIn();
    void AnnounceUndoneStep(ModelObject& object, int page, int32_t action, const Guid& child,
                            const ImageChanges& changes);
    void Transact(ModelObject& object, int page, const std::function<std::string()>& what,
                  const std::function<void()>& record);

    std::unique_ptr<Project> project_;
    QWidget* view_ = nullptr;
    DocumentWindow* window_ = nullptr;
    DocumentManager* manager_ = nullptr;
    XMLSerializerPtr serializer_;
    // The project was read or written in the XML form: a server document
    // read in the older binary form is offered the conversion at its upload
    // until then.
    bool xmlForm_ = false;
    StorageKind storageKind_ = StorageBinary;
    std::unique_ptr<Merger> merger_;
    PendingUploads pendingUploads_;
    // The bases the next merge of a server copy runs against, found by
    // TakeOwnLostUpload and used up by that merge.
    std::optional<PossibleBases> possibleBases_;
    std::string revisionAuthor_;
    // She chose to reload the server's copy after a merge that failed: the
    // document goes soon, and is watched no more meanwhile.
    bool reloadChosen_ = false;
    // The failure of a Save On Server As's upload without a reply, told only
    // once the server is found not to hold the new document.
    std::u16string newDocumentFailure_;
    // When that upload's call ended: a store of it may come until the
    // service's time limit for a save has passed since.
    std::optional<ElapsedClock::time_point> newDocumentEnded_;
    std::unique_ptr<SavedAsCopy> savedAsCopy_;
    // The posted check, again after a while when work runs on a worker.
    void PostUndoGuard(const std::string& command, std::chrono::milliseconds delay);
    static constexpr std::chrono::milliseconds kUndoGuardBusyRetry{20};
    bool undoGuardPosted_ = false;
    int changesUnderWay_ = 0;
};

}  // namespace km
