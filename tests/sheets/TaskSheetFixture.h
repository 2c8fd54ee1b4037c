/*
 * Sets up task-sheet tests without a main window: each Open builds a KestrelmondeDoc and a
 * ChildFrame over it from a fixture file, then shows and activates the frame, while the sheet
 * environment reports that document as active. Tests select a task in the frame's tree, so the
 * view shows a TaskPropSheet, and reach its General page and TaskGrid through the accessors.
 * TypeIntoGridCell drives a grid cell with key events as a user would, using CellEditor to find
 * the cell's open editor.
 */
#pragma once
// A time-grid fixture file opened into a document with its child frame,
// the program's sheets installed, and the document standing for the
// active one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>
#include <string>

#include "grid/TaskGrid.h"
#include "grid/control/CGridCellBase.h"
#include "model/Project.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {

// Declared ahead because TypeIntoGridCell uses it before its definition.
inline QWidget* CellEditor(CGridCtrl& grid);

// Types into a day cell as a user does: the keys open the cell's editor,
// Enter ends the edit.
inline void TypeIntoGridCell(CGridCtrl& grid, int row, int col, const QString& text) {
    grid.SetFocusCell(row, col);
    grid.setFocus();
    // The editor is looked up before each key: the first goes to the grid, later ones to the open
    // editor. Digits carry their Qt key code, other characters only their text, and events are
    // processed so the editor exists for the next key.
    for (QChar c : text) {
        QWidget* editor = CellEditor(grid);
        QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier,
                        QString(c));
        QApplication::sendEvent(editor ? editor : static_cast<QWidget*>(&grid), &press);
        QApplication::processEvents();
    }
    QWidget* editor = CellEditor(grid);
    // Enter needs an open editor to end the edit.
    ASSERT_NE(editor, nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
}
inline QWidget* CellEditor(CGridCtrl& grid) {
    const CCellID f = grid.GetFocusCell();
    CGridCellBase* cell = grid.GetCell(f.row, f.col);
    // Null when no cell sits at the focus or it is not being edited.
    return cell && cell->IsEditing() ? cell->GetEditWnd() : nullptr;
}

class TaskSheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPropertySheets();
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* { return doc.get(); };
        GetSheetEnvironment().setValidationText = [this](const std::u16string& text) { status = text; };
    }
    void TearDown() override {
        frame.reset();
        doc.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        GetSheetEnvironment() = {};
    }

    // "timegrid-xp.kstt" or "timegrid-scrum.kstt".
    void Open(const char* name) {
        // The old frame is released before the document it was built on is replaced.
        frame.reset();
        doc = std::make_unique<KestrelmondeDoc>();
        frame = std::make_unique<ChildFrame>(*doc);
        const std::u16string path =
            (QStringLiteral(KM_FIXTURES_DIR "/xml/") + QLatin1String(name)).toStdU16String();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        frame->resize(1100, 700);
        frame->show();
        frame->activateWindow();
        // Focus and key events need the frame to be the active window; a timeout fails the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    Project& Model() const { return doc->GetProject(); }
    TreeView& Tree() const { return *frame->Tree(); }
    Task& TaskAt(int story, int task) const { return *Model().iterations[0]->stories[story]->tasks[task]; }
    TaskPropSheet* Sheet() const { return dynamic_cast<TaskPropSheet*>(frame->View()->GetSheet()); }
    TaskGeneralPage& Page() const { return *Sheet()->GeneralPage(); }
    TaskGrid& Grid() const { return *Page().Grid(); }

    // Selecting the task's tree node makes the view show its task sheet.
    TaskGeneralPage& Select(int story, int task) {
        Tree().SelectNode(Tree().NodeOf(&TaskAt(story, task)));
        EXPECT_NE(Sheet(), nullptr);
        return Page();
    }

    void TypeIntoCell(int row, int col, const QString& text) { TypeIntoGridCell(Grid(), row, col, text); }
    ScriptedPrompt prompt;
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;
    std::u16string status;
};

}  // namespace km::test
