#pragma once
// Small doubles for the shell's tests: a document that records what the
// ribbon asks of it and a template that makes such documents; with them
// the private set of user folders, so that no test touches the real ones.

#include <QMdiSubWindow>

#include <memory>
#include <string>
#include <vector>

#include "model/WorkTypeList.h"
#include "shell/document/DocumentTemplate.h"
#include "shell/document/ShellDocument.h"
#include "support/PrivateUserFolders.h"

namespace km::test {

class StubDocument : public ShellDocument {
public:
    bool OnOpenDocument(const std::u16string& path) override {
        openedPaths.push_back(path);
        return openResult;
    }
    bool SaveModified() override { return saveModifiedResult; }
    void OnCloseDocument() override { ++closed; }
    const WorkTypeList* GetWorkTypes() const override { return &workTypes; }
    SavePromptResult PromptSaveChanges() override {
        ++prompts;
        return promptResult;
    }
    bool HasSelectedNode() const override { return selectedNode; }
    void ReselectNode() override {
        ++reselects;
        // What the sheet made again would read.
        reselectedWith = {workTypeFilter, workStatusFilter, lastDayOnly};
    }
    ShownSheet GetShownSheet() const override { return sheet; }

    WorkTypeList workTypes;
    std::vector<std::u16string> openedPaths;
    bool openResult = true;
    bool saveModifiedResult = true;
    SavePromptResult promptResult = SavePromptResult::NothingToSave;
    bool selectedNode = true;
    ShownSheet sheet{SheetKind::Iteration, 1};
    int prompts = 0;
    int reselects = 0;
    struct Filters {
        int workType = -1;
        int workStatus = 0;
        bool lastDayOnly = false;
        bool operator==(const Filters&) const = default;
    } reselectedWith;
    int closed = 0;
};

class StubTemplate : public DocumentTemplate {
public:
    std::unique_ptr<ShellDocument> CreateDocument() override {
        auto document = std::make_unique<StubDocument>();
        document->openResult = openResult;
        created.push_back(document.get());
        return document;
    }
    QMdiSubWindow* CreateFrame(ShellDocument&) override { return new QMdiSubWindow; }

    bool openResult = true;
    std::vector<StubDocument*> created;  // not owned
};

}  // namespace km::test
