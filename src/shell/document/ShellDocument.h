#pragma once
// What the shell needs of an open document: its life (new, open, close,
// the save question), its path and title, the ribbon filters kept per
// document, and the few questions the ribbon asks about its tree and view.
// The project document derives from it; every default answers as a
// document without a tree or view would. It announces the changes of its
// path and modified flag as signals, as it announces everything else.

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

#include "shell/common/CommandTarget.h"
#include "shell/document/SavePromptResult.h"

namespace km {

class WorkTypeList;

enum class SheetKind { None, Project, Iteration, Story, Task };

struct ShownSheet {
    SheetKind kind = SheetKind::None;
    int activePage = -1;
};

class ShellDocument : public QObject, public CommandTarget {
    Q_OBJECT
public:
    ~ShellDocument() override = default;

    virtual bool OnNewDocument() { return true; }
    virtual bool OnOpenDocument(const std::u16string& path) = 0;
    // The question before closing; false keeps the document open.
    virtual bool SaveModified() { return true; }
    virtual void OnCloseDocument() {}

    // The project's work types for the ribbon's filter; null without one.
    virtual const WorkTypeList* GetWorkTypes() const { return nullptr; }

    // Tree and view, as far as the ribbon needs them.
    virtual SavePromptResult PromptSaveChanges() { return SavePromptResult::NothingToSave; }
    virtual bool HasSelectedNode() const { return false; }
    // Asks the tree to drop and re-make the shown sheet after the command,
    // so that the pages are built again with the document's filters.
    virtual void ReselectNode() {}
    virtual bool CanGoToUpperNode() const { return false; }
    virtual void GoToUpperNode() {}
    virtual bool HasView() const { return false; }
    virtual ShownSheet GetShownSheet() const { return {}; }

    bool OnUpdateCommand(int, CommandUpdate&) override { return false; }
    bool OnCommand(int) override { return false; }

    const std::u16string& GetPathName() const { return path_; }
    void SetPathNameOnly(const std::u16string& path) {
        if (path_ == path)
            return;
        path_ = path;
        emit FilePathChanged(QString::fromStdU16String(path_));
    }
    const std::u16string& GetTitle() const { return title_; }
    void SetTitle(const std::u16string& title) { title_ = title; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) {
        if (modified)
            ++changes_;
        if (modified_ == modified)
            return;
        modified_ = modified;
        emit ModifiedChanged(modified_);
    }

    // Every edit marks the document modified, also one made while it is
    // already: the count tells whether it changed since a moment it was
    // read, such as an upload that the server turns out to hold.
    uint64_t ChangeCount() const { return changes_; }

    // Ribbon filters of this document.
    int workStatusFilter = 0;  // 0 all, 1 to do, 2 done
    int workTypeFilter = -1;   // a work type id, -1 for all
    bool lastDayOnly = false;

signals:
    // Only when the value changes: the window titles mark an unsaved
    // document, the commands follow both.
    void ModifiedChanged(bool modified);
    void FilePathChanged(const QString& path);

private:
    std::u16string path_;
    std::u16string title_;
    bool modified_ = false;
    uint64_t changes_ = 0;
};

}  // namespace km
