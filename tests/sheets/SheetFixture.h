/*
 * Builds, before each test, a project "Apollo" with one iteration, one story "Login" and two
 * tasks, "Form" and "Check", each estimated at 5, and shows it in a 1100 by 700 child frame. SetUp
 * installs the view's sheet factory and the sheet environment's hooks before the document exists,
 * so the first sheet built already uses them. TearDown destroys the frame, then the document, then
 * clears both hooks. The node helpers walk fixed child paths that hold only while the tree matches
 * the model built in SetUp.
 */
#pragma once
// A project document in its child frame whose view shows the test sheet for
// tasks; the fixture stands for the active document and keeps the status
// pane's text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <memory>
#include <string>

#include "TestSheet.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/SheetEnvironment.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {

class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Only task nodes get a TestSheet; every other kind gets nullptr, so selecting the story
        // shows no sheet.
        KestrelmondeView::SetSheetFactory([](SheetKind kind, ModelObject* object, KestrelmondeDoc& document,
                                             KestrelmondeView&) -> ViewSheet* {
            if (kind != SheetKind::Task)
                return nullptr;
            return new TestSheet(*static_cast<Task*>(object), document);
        });
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* { return active; };
        GetSheetEnvironment().setValidationText = [this](const std::u16string& text) { status = text; };
        // lastPage is static and outlives a test, so it is zeroed before any sheet is built.
        TestSheet::lastPage = 0;

        doc = std::make_unique<KestrelmondeDoc>();
        doc->chooseProjectType = [] { return std::optional<int>(0); };
        frame = std::make_unique<ChildFrame>(*doc);
        Project& p = doc->GetProject();
        p.name = "Apollo";
        p.isNew = false;
        auto iteration = p.AddIteration("Iteration 1");
        auto story = iteration->AddStory("S1");
        story->name = "Login";
        for (const char* name : {"Form", "Check"}) {
            auto task = story->AddTask();
            task->name = name;
            task->estimation = 5;
            task->isNew = false;
        }
        p.MarkAllSynchronized();
        iteration->isNew = false;
        story->isNew = false;
        // The tree is rebuilt only after the model is complete and its flags are set, so its nodes
        // match the paths used by TaskNode and StoryNode.
        Tree().RebuildTree();
        frame->resize(1100, 700);
        frame->show();
        // Set last: until here, activeDocument yields null, the state in which the sheet leaves
        // the status text alone.
        active = doc.get();
    }

    void TearDown() override {
        // The frame was built on *doc, so it must go before the document.
        frame.reset();
        doc.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        // Both hooks capture `this`, so they are reset before the fixture is destroyed.
        GetSheetEnvironment() = {};
    }

    TreeView& Tree() const { return *frame->Tree(); }
    KestrelmondeView& View() const { return *frame->View(); }
    Project& Model() const { return doc->GetProject(); }
    Task& TaskAt(int index) const { return *Model().iterations[0]->stories[0]->tasks[index]; }
    QTreeWidgetItem* TaskNode(int index) const {
        // Task nodes are the children of the node StoryNode returns; the path assumes exactly one
        // iteration and one story.
        return Tree().topLevelItem(0)->child(0)->child(0)->child(index);
    }
    QTreeWidgetItem* StoryNode() const { return Tree().topLevelItem(0)->child(0)->child(0); }
    TestSheet* Sheet() const { return dynamic_cast<TestSheet*>(View().GetSheet()); }
    size_t UndoDepth() const { return Model().undoHistory->undoStack.size(); }

    // Shows the sheet of the task at index.
    TestSheet& Select(int index) {
        Tree().SelectNode(TaskNode(index));
        EXPECT_NE(Sheet(), nullptr);
        return *Sheet();
    }
    // Types into an edit as a user would: the text changes and a key goes by.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        // setText sends no key event, so a release is sent after it; the key code itself is
        // arbitrary.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
    }
    // Runs posted work, such as button updates and the tree's posted Delete.
    static void Idle() { QApplication::processEvents(); }

    // Answers are queued with Answer before a question is raised; every question shown is recorded
    // in `shown`.
    ScriptedPrompt prompt;
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;
    // Null stands for another document being active.
    const ShellDocument* active = nullptr;
    std::u16string status;
};

}  // namespace km::test
