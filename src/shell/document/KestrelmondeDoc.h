#pragma once
// One open project: its model, how it is stored, and the tree and view that
// show it. Opening reads any of the three file formats; saving writes the
// chosen one without ever leaving a half-written file, and merges changes
// that another instance saved to the same file meanwhile.

#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "model/ModelObject.h"
#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"
#include "shell/document/PendingUploads.h"
#include "shell/document/ShellDocument.h"

namespace km {

class DigestAhead;
class SafeFileWriter;

class DocumentManager;
class Iteration;
class KestrelmondeView;
class MainFrame;
class Merger;
class Project;
class Story;
class Task;
class TreeView;

enum StorageKind : int {
    StorageBinary = 0,
    StorageCompressedXml = 1,
    StoragePlainXml = 2,
    StorageServer = 3,
};

// The document announces each kind of change of its project with a signal
// of its own, so that the tree, the view, the ribbon and the sheets can
// follow what changed instead of being told one by one.
class KestrelmondeDoc : public QObject, public ShellDocument {
    Q_OBJECT
public:
    KestrelmondeDoc();
    ~KestrelmondeDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::u16string& path) override;
    bool OnSaveDocument(const std::u16string& path);
    bool SaveModified() override;
    void OnCloseDocument() override;
    bool DoSave(const std::optional<std::u16string>& path);
    bool DoFileSave();

    bool SaveProjectToFile(const std::u16string& path, StorageKind kind);
    void ReplaceProject(std::unique_ptr<Project> project);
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
    // Server storage (KestrelmondeDocServer.cpp).
    bool OpenFromServer(const Guid& guid);
    bool SaveOnServer();
    bool OnSaveOnServerAs();
    // An upload awaits the reply that says whether the server stored it.
    bool HasUnconfirmedUpload() const { return !pendingUploads_.Empty(); }
    // True when the server's newer copy is this document's own upload whose
    // reply was lost; the document then takes its revision as its base.
    bool TakeOwnLostUpload(const Project& serverCopy);
    // How many times one save merges another user's newer revision before
    // it gives up; a server that keeps answering so must not hang the save.
    static int maxServerMerges;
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
    XMLSerializerPtr GetSerializer() const { return serializer_; }
    TreeView* GetTreeView() const { return tree_; }
    KestrelmondeView* GetView() const { return view_; }
    void SetTreeView(TreeView* tree) { tree_ = tree; }
    void SetView(KestrelmondeView* view) { view_ = view; }
    void SetDocumentManager(DocumentManager* manager) { manager_ = manager; }
    void SetMainFrame(MainFrame* frame) { mainFrame_ = frame; }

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

signals:
    // One object's own fields changed; `page` is the sheet page the change
    // came from (0 when none did).
    void ObjectChanged(km::ModelObject* object, int page);
    // A child was added to, or removed from, `parent`.
    void ChildAdded(km::ModelObject* parent, km::ModelObject* child);
    void ChildRemoved(km::ModelObject* parent, const km::Guid& child);
    // The whole project was replaced (a merge, a reload, an undo of the
    // project); every object pointer taken before is gone.
    void ProjectReplaced();
    void ModifiedChanged(bool modified);
    void WorkTypesChanged();
    void FilePathChanged(const QString& path);

protected:
    void PathNameChanged() override;
    void ModifiedFlagChanged() override;

private:
    enum class Upload { Saved, Conflict, Failed };
    Upload UploadOnce(std::u16string& conflictLogin);
    struct StorageIdentity;
    StorageIdentity CaptureIdentity();
    void RestoreIdentity(const StorageIdentity& identity);
    void TakeUploaded(int64_t revision);
    void RegisterWatch();
    void UnregisterWatch();
    void ReloadAfterFailedMerge(const std::u16string& otherUser);
    void NewSerializer();
    void AfterProjectTakenIn();
    void Announce(ModelObject& object, int page);
    // Shows no message: it runs on a worker thread. `file` reads `bytes`;
    // the XML reader parses the bytes where they are rather than a copy.
    static bool ReadInto(Project& project, XMLSerializerPtr& serializer, std::FILE* file,
                         std::span<const uint8_t> bytes, int format, int& code);
    enum class External { Unchanged, Take, Cancel };
    External ResolveExternalChange(const std::u16string& path, std::FILE* file, DigestAhead* ahead);
    // Builds the file's content into the writer's open temporary and syncs
    // it; md5 is (or will be) the digest of exactly the bytes written. Only
    // reads the project; shows no message.
    bool WriteContent(StorageKind kind, SafeFileWriter& writer, std::future<std::string>& md5);
    // Checks the file under its lock and renames the written content over
    // it; false after telling the user.
    bool CommitUnderLock(const std::u16string& path, StorageKind kind, SafeFileWriter& writer,
                         std::future<std::string>& md5, std::unique_ptr<Project>& baseCopy,
                         DigestAhead* ahead);

    std::unique_ptr<Project> project_;
    TreeView* tree_ = nullptr;
    KestrelmondeView* view_ = nullptr;
    MainFrame* mainFrame_ = nullptr;
    DocumentManager* manager_ = nullptr;
    XMLSerializerPtr serializer_;
    StorageKind storageKind_ = StorageBinary;
    std::unique_ptr<Merger> merger_;
    PendingUploads pendingUploads_;
};

}  // namespace km
