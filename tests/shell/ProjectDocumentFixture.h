/*
 * Builds the project documents the shell tests work on. Make creates a document whose project-type
 * question answers type 0 without showing anything, plus a child frame bound to it. MakeSample
 * fills that document with a fixed project, marks all of it synchronized and not new, then
 * rebuilds the tree so its nodes follow the model. Each test gets a scripted prompt and a
 * temporary folder. Path names files in that folder, and SaveAs and Open drive the document's own
 * save and open paths. SetUp shortens the file lock's retries so busy-file cases fail fast, and
 * TearDown sets them back.
 */
#pragma once
// A project document with its child frame, as the template makes them, and a
// small project: two iterations, stories and tasks of every image kind.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "model/Project.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {

struct OpenDocument {
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;  // goes before its document

    // Tree and Model dereference without checks, so a caller must first make sure doc is set,
    // because a failed Open leaves both pointers null.
    TreeView& Tree() const { return *frame->Tree(); }
    Project& Model() const { return doc->GetProject(); }
};

class ProjectDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // retries and retryDelayMs are static, so every lock taken in the test uses these values.
        // Three tries 1 ms apart let a busy-file case give up within milliseconds.
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
    }
    void TearDown() override {
        // Sets back 50 retries 100 ms apart, the values that later tests see.
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    static OpenDocument Make() {
        OpenDocument d;
        d.doc = std::make_unique<KestrelmondeDoc>();
        d.doc->chooseProjectType = [] { return std::optional<int>(0); };
        d.frame = std::make_unique<ChildFrame>(*d.doc);
        return d;
    }

    // Apollo: "Iteration 1" (Login: tasks Form, Check, Docs; Logout: Button)
    // and "Iteration 2" (Search: Index).
    static OpenDocument MakeSample(int type = ProjectTypeXP) {
        OpenDocument d = Make();
        Project& p = d.Model();
        p.name = "Apollo";
        p.type = type;
        p.isNew = false;
        auto first = p.AddIteration("Iteration 1");
        auto login = first->AddStory("S1");
        login->name = "Login";
        AddTask(*login, "Form", 1, false);
        AddTask(*login, "Check", 2, true);
        AddTask(*login, "Docs", 7, false);
        auto logout = first->AddStory("S2");
        logout->name = "Logout";
        AddTask(*logout, "Button", 2, false);
        auto second = p.AddIteration("Iteration 2");
        auto search = second->AddStory("S3");
        search->name = "Search";
        AddTask(*search, "Index", 1, true);
        // Together with the loop below, this marks the sample synchronized and marks every
        // iteration and story as not new, so no part of it counts as freshly added.
        p.MarkAllSynchronized();
        for (auto& iteration : p.iterations) {
            iteration->isNew = false;
            for (auto& story : iteration->stories)
                story->isNew = false;
        }
        // The frame built its tree before the model was filled, so the tree is rebuilt here. Node
        // paths rely on this order: {0, 0, 1} is project, then Iteration 1, then Login, then its
        // second task, Check.
        d.Tree().RebuildTree();
        return d;
    }

    static void AddTask(Story& story, const std::string& name, int workType, bool change) {
        auto task = story.AddTask();
        task->name = name;
        task->workType = workType;
        task->change = change;
        task->isNew = false;
    }

    std::u16string Path(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdU16String();
    }

    // Saves d as path through Save As.
    static bool SaveAs(OpenDocument& d, const std::u16string& path) {
        // The save-path callback returns path instead of asking the user. DoSave with no path then
        // takes the Save As route through it.
        d.doc->chooseSavePath = [path] { return std::optional<std::u16string>(path); };
        return d.doc->DoSave(std::nullopt);
    }

    static OpenDocument Open(const std::u16string& path) {
        OpenDocument d = Make();
        // On failure the frame is reset before the document it refers to. Callers test d.doc to
        // learn whether the open worked.
        if (d.doc->OnOpenDocument(path)) {
            d.doc->SetPathNameOnly(path);
        } else {
            d.frame.reset();
            d.doc.reset();
        }
        return d;
    }

    // Node labels, depth first, indented by level.
    static std::string Outline(const TreeView& tree) {
        std::string out;
        // Each level adds two spaces. The project is at 0, "Iteration 1" at 2 and its stories at
        // 4, giving for example "Apollo\n  Only\n".
        const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
            out += std::string(depth * 2, ' ') + node->text(0).toStdString() + "\n";
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }

    static QTreeWidgetItem* Node(const TreeView& tree, std::initializer_list<int> path) {
        // Starts at the first top-level item, the project, and follows child indexes. Once an
        // index is missing, every later step stays nullptr instead of crashing.
        QTreeWidgetItem* node = tree.topLevelItem(0);
        for (int index : path)
            node = node ? node->child(index) : nullptr;
        return node;
    }

    ScriptedPrompt prompt;
    QTemporaryDir dir;
};

}  // namespace km::test
