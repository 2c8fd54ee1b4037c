#include "shell/document/KestrelmondeDoc.h"

#include <QFileInfo>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/merge/Merger.h"
#include "platform/UserPrompt.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/ProjectTypeUnitsDlg.h"
#include "shell/document/DocumentHost.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/DocumentWindow.h"
#include "shell/document/ProjectFileDialogs.h"

namespace km {

namespace {

std::optional<int> AskProjectType() {
    ProjectTypeUnitsDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ChosenType();
}

}  // namespace

KestrelmondeDoc::KestrelmondeDoc()
    : project_(std::make_unique<Project>()), merger_(std::make_unique<Merger>()) {
    if (DocumentHost* host = DocumentHost::Instance())
        manager_ = &host->Documents();
    NewSerializer();
    chooseProjectType = AskProjectType;
    chooseSavePath = [this] {
        return AskProjectSavePath(
            ProjectDialogFolder(GetPathName(), manager_ ? manager_->LastFilePath() : u""), ProposedFileName(),
            storageKind_ == StoragePlainXml);
    };
}

KestrelmondeDoc::~KestrelmondeDoc() {
    // The serializer refers to the project; it goes first.
    serializer_.reset();
}

void KestrelmondeDoc::NewSerializer() {
    serializer_ = XMLSerializer::NewDocument(project_.get());
}

QString KestrelmondeDoc::ProposedFileName() const {
    if (!GetPathName().empty())
        return QFileInfo(QString::fromStdU16String(GetPathName())).completeBaseName();
    QString name = QString::fromStdString(project_->name).trimmed();
    if (name.isEmpty())
        name = QString::fromStdU16String(GetTitle());
    // A name is proposed as a file name, not as a path.
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

StorageKind KestrelmondeDoc::StorageKindForPath(const std::u16string& path) {
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return StoragePlainXml;
    const std::u16string ext = path.substr(dot + 1);
    if (ext == u"qvl")
        return StorageBinary;
    if (ext == u"kstz")
        return StorageCompressedXml;
    return StoragePlainXml;
}

bool KestrelmondeDoc::OnNewDocument() {
    const std::optional<int> type = chooseProjectType ? chooseProjectType() : std::optional<int>(0);
    if (!type)
        return false;
    project_->type = *type;
    return true;
}

const WorkTypeList* KestrelmondeDoc::GetWorkTypes() const {
    return project_->workTypes.get();
}

void KestrelmondeDoc::AfterProjectTakenIn() {
    workTypeFilter = -1;
    emit WorkTypesChanged();
}

void KestrelmondeDoc::TakeWorkTypes() {
    AfterProjectTakenIn();
}

SavePromptResult KestrelmondeDoc::PromptSaveChanges() {
    return window_ ? window_->PromptSaveChanges() : SavePromptResult::NothingToSave;
}

bool KestrelmondeDoc::HasSelectedNode() const {
    return window_ && window_->HasSelectedNode();
}

void KestrelmondeDoc::ReselectNode() {
    if (window_)
        window_->ReselectNode();
}

bool KestrelmondeDoc::CanGoToUpperNode() const {
    return window_ && window_->CanGoToUpperNode();
}

void KestrelmondeDoc::GoToUpperNode() {
    if (CanGoToUpperNode())
        window_->GoToUpperNode();
}

ShownSheet KestrelmondeDoc::GetShownSheet() const {
    return window_ ? window_->GetShownSheet() : ShownSheet{};
}

bool KestrelmondeDoc::SaveModified() {
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    if (!IsModified() || Discarded())
        return true;
    const std::u16string text = FormatTranslatedMessage("MessageBox", "Save changes to %1%?", GetTitle());
    const PromptAnswer answer = ShowMessage(text, PromptButtons::YesNoCancel, PromptIcon::Warning);
    // Posted work (a reload she asked for) may have closed it while the box
    // stood: nothing of it is left to save.
    if (Discarded())
        return true;
    switch (answer) {
        case PromptAnswer::Yes: return DoFileSave();
        case PromptAnswer::No: return true;
        default: return false;
    }
}

bool KestrelmondeDoc::Discarded() const {
    return manager_ && manager_->IsDiscarded(this);
}

void KestrelmondeDoc::OnCloseDocument() {
    UnregisterWatch();
}

bool KestrelmondeDoc::OnUpdateCommand(int id, CommandUpdate& ui) {
    switch (id) {
        case cmd::FileSave: ui.enabled = IsModified(); return true;
        case cmd::FileSaveAs: ui.enabled = true; return true;
        case cmd::SaveOnServerAs: ui.enabled = true; return true;
        case cmd::SetPassword: ui.enabled = true; return true;
        case cmd::RemovePassword: ui.enabled = project_->HasPassword(); return true;
        case cmd::Undo:
        case cmd::Redo: {
            const auto& stack =
                id == cmd::Undo ? project_->undoHistory->undoStack : project_->undoHistory->redoStack;
            ui.enabled = window_ && !stack.empty() && window_->AllowsUndoRedo();
            return true;
        }
        default: return false;
    }
}

bool KestrelmondeDoc::OnCommand(int id) {
    switch (id) {
        case cmd::FileSave:
            DoFileSave();
            CheckUndoGuard("Save");
            return true;
        case cmd::FileSaveAs:
            DoSave(std::nullopt);
            CheckUndoGuard("Save As");
            return true;
        case cmd::SaveOnServerAs:
            OnSaveOnServerAs();
            CheckUndoGuard("Save On Server As");
            return true;
        case cmd::SetPassword: OnSetPassword(); return true;
        case cmd::RemovePassword: OnRemovePassword(); return true;
        case cmd::Undo: UndoRedo(false); return true;
        case cmd::Redo: UndoRedo(true); return true;
        default: return false;
    }
}

namespace {

// A project taken in counts as changed against its storage throughout, as
// a copy of it would.
void MarkEveryObjectModified(Project& project) {
    for (auto& iteration : project.iterations)
        iteration->MarkModified(true);
}

}  // namespace

void KestrelmondeDoc::ReplaceProject(std::unique_ptr<Project> project) {
    emit ProjectAboutToBeReplaced();
    MoveInReplacement(std::move(project));
}

void KestrelmondeDoc::MoveInReplacement(std::unique_ptr<Project> project) {
    // Moved in, not copied: running out of memory now, at the end of a
    // save, would leave half a project.
    project_->MoveContentFrom(*project);
    MarkEveryObjectModified(*project_);
    project.reset();
    AfterProjectTakenIn();
    UndoHistory& history = *project_->undoHistory;
    history.ClearUndo();
    history.ClearRedo();
    history.DropAdditions();
    emit ProjectReplaced();
}

void KestrelmondeDoc::TakeStoredForm(std::unique_ptr<Project> project, bool imagesChanged) {
    emit ProjectAboutToBeReplaced();
    // The budget password given in this run is no file's: it still opens
    // the rates the storage holds enciphered.
    std::u16string password;
    password.swap(project_->password);
    project_->MoveContentFrom(*project);
    MarkEveryObjectModified(*project_);
    project.reset();
    if (!password.empty() && project_->HasPassword())
        project_->CheckPassword(password);
    AfterProjectTakenIn();
    // Undo survives a save, and so it does this one when every step still
    // applies to the project as stored: when nothing an image holds was
    // lost (only e-mail addresses). Else it goes, as at a reload: a step
    // made before would be refused, or would bring back a work type the
    // project no longer has.
    UndoHistory& history = *project_->undoHistory;
    if (imagesChanged || !history.TopStepApplies(false, *project_) ||
        !history.TopStepApplies(true, *project_)) {
        history.ClearUndo();
        history.ClearRedo();
    }
    emit ProjectReplaced();
}

}  // namespace km
