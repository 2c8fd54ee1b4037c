#include "shell/document/KestrelmondeDoc.h"

#include <QFileInfo>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/merge/Merger.h"
#include "platform/UserPrompt.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/dialogs/ProjectTypeUnitsDlg.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/ProjectFileDialogs.h"
#include "shell/frame/CommandIds.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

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
    if (KestrelmondeApp* app = KestrelmondeApp::Instance()) {
        mainFrame_ = app->GetMainFrame();
        manager_ = &app->Documents();
    }
    NewSerializer();
    chooseProjectType = AskProjectType;
    chooseSavePath = [this] {
        return AskProjectSavePath(ProjectDialogFolder(GetPathName()), ProposedFileName(),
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

void KestrelmondeDoc::PathNameChanged() {
    emit FilePathChanged(QString::fromStdU16String(GetPathName()));
}

void KestrelmondeDoc::ModifiedFlagChanged() {
    emit ModifiedChanged(IsModified());
}

SavePromptResult KestrelmondeDoc::PromptSaveChanges() {
    return tree_ ? tree_->PromptSaveChanges() : SavePromptResult::NothingToSave;
}

bool KestrelmondeDoc::HasSelectedNode() const {
    return tree_ && tree_->currentItem();
}

void KestrelmondeDoc::ReselectNode() {
    if (tree_)
        tree_->ReselectNode();
}

bool KestrelmondeDoc::CanGoToUpperNode() const {
    return tree_ && tree_->currentItem() && tree_->currentItem()->parent();
}

void KestrelmondeDoc::GoToUpperNode() {
    if (CanGoToUpperNode())
        tree_->SelectNode(tree_->currentItem()->parent());
}

ShownSheet KestrelmondeDoc::GetShownSheet() const {
    return view_ ? view_->GetShownSheet() : ShownSheet{};
}

bool KestrelmondeDoc::SaveModified() {
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    if (!IsModified())
        return true;
    const std::u16string text = FormatTranslatedMessage("MessageBox", "Save changes to %1%?", GetTitle());
    switch (ShowMessage(text, PromptButtons::YesNoCancel, PromptIcon::Warning)) {
        case PromptAnswer::Yes: return DoFileSave();
        case PromptAnswer::No: return true;
        default: return false;
    }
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
            // A step replaces objects and rebuilds the tree: edits the page
            // holds but has not applied would go without a question.
            const bool pageHoldsEdits = view_ && view_->IsActivePageModified();
            ui.enabled = tree_ && !stack.empty() && !tree_->IsSelectedNodeNew() && !pageHoldsEdits;
            return true;
        }
        default: return false;
    }
}

bool KestrelmondeDoc::OnCommand(int id) {
    switch (id) {
        case cmd::FileSave: DoFileSave(); return true;
        case cmd::FileSaveAs: DoSave(std::nullopt); return true;
        case cmd::SaveOnServerAs: OnSaveOnServerAs(); return true;
        case cmd::SetPassword: OnSetPassword(); return true;
        case cmd::RemovePassword: OnRemovePassword(); return true;
        case cmd::Undo: UndoRedo(false); return true;
        case cmd::Redo: UndoRedo(true); return true;
        default: return false;
    }
}

void KestrelmondeDoc::ReplaceProject(std::unique_ptr<Project> project) {
    NodeKind kind = NodeNone;
    Guid guid;
    int page = 0;
    if (tree_) {
        guid = tree_->GetSelectedObjectGuid(kind);
        page = tree_->GetActivePageIndex();
        tree_->ClearSelection();
    }
    project_->CopyFrom(*project);
    project.reset();
    AfterProjectTakenIn();
    if (tree_) {
        tree_->SetProject(project_.get());
        tree_->RebuildTree();
        QTreeWidgetItem* node = kind == NodeNone ? nullptr : tree_->FindNodeByGuid(nullptr, kind, guid);
        // The object may be gone with the merge: nothing may keep pointing at
        // it, so the project's own node takes the selection.
        if (!node)
            node = tree_->topLevelItem(0);
        if (node)
            tree_->SelectNode(node);
        tree_->StoreSelectionPath();
        if (view_)
            view_->SetActivePage(page);
    }
    project_->undoHistory->ClearUndo();
    project_->undoHistory->ClearRedo();
    emit ProjectReplaced();
}

bool KestrelmondeDoc::UndoRedo(bool redo) {
    UndoHistory& history = *project_->undoHistory;
    if ((redo ? history.redoStack : history.undoStack).empty())
        return false;
    SnapshotKind kind{};
    ModelObject* object = history.PeekTop(redo, *project_, kind);
    if (tree_ && object == project_.get())
        tree_->RefreshObjectNode(object, UndoChanged, project_->id);
    int32_t page = 0;
    int32_t action = 0;
    Guid child;
    const bool applied = history.Apply(redo, *project_, page, action, child);
    // The shown sheet is made again at the announcement below, unless the
    // tree shows a new one meanwhile.
    if (tree_ && applied && object)
        tree_->ExpectModelChange();
    const unsigned sheetsShown = tree_ ? tree_->SheetsShown() : 0;
    if (tree_) {
        tree_->ClearSelection();
        if (applied && object)
            tree_->UpdateAfterUndo(object, history.LastApplied());
        else
            tree_->RebuildTree();
        if (applied && object == project_.get())
            AfterProjectTakenIn();
        if (applied && object)
            tree_->RefreshObjectNode(object, action, child);
        tree_->StoreSelectionPath();
        if (applied && action == UndoChanged && view_)
            view_->SetActivePage(page);
        // A step without its object is not announced: a sheet left from
        // before the step shows the objects as they were.
        if (!applied || !object)
            tree_->RefreshShownSheetSince(sheetsShown);
    }
    if (applied)
        SetModifiedFlag(true);
    if (applied && object)
        emit ObjectChanged(object, page);
    return applied;
}

}  // namespace km
