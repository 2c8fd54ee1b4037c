// The child frame: its size rules, the split panes and the Split command.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QSplitter>
#include <QWindow>
#include <QtTest/QTest>

#include "ProjectDocumentFixture.h"
#include "shell/application/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/CommandIds.h"

namespace km::test {
namespace {

using ChildFrameTest = ProjectDocumentTest;

// Only a key press is sent, with no release. sendEvent delivers it at once, so the handler has run
// when Press returns.
void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// MakeSample's frame starts maximised. Once it is shown normal at 1200 wide and narrowed to 900,
// the width comes out of the tree pane (index 0), while the view pane (index 1) keeps at least
// 700.
TEST_F(ChildFrameTest, OpensMaximisedWithTheViewKeepingItsWidth) {
    OpenDocument d = MakeSample();
    EXPECT_TRUE(d.frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(d.frame->minimumSizeHint(), QSize(800, 480));
    d.frame->showNormal();
    d.frame->resize(1200, 600);
    d.frame->show();
    QApplication::processEvents();
    const QList<int> wide = d.frame->Splitter()->sizes();
    d.frame->resize(900, 600);
    QApplication::processEvents();
    const QList<int> narrow = d.frame->Splitter()->sizes();
    EXPECT_LT(narrow[0], wide[0]);  // the tree gave way
    EXPECT_GE(narrow[1], 700);
}

// The user's resizing stops at 800 x 480; Tile may go below (the main
// window's tests show every document tiled).
TEST_F(ChildFrameTest, TheUserCannotMakeTheWindowSmallerThan800By480) {
    // The frame sits in a QMdiArea, so the sub-window's own resize handling takes the drag. The
    // 1400 x 900 area leaves room for the 1000 x 600 frame placed at (10, 10).
    OpenDocument d = MakeSample();
    QMdiArea area;
    area.resize(1400, 900);
    area.addSubWindow(d.frame.get());
    area.show();
    d.frame->showNormal();
    d.frame->setGeometry(10, 10, 1000, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Through the window, as the window system delivers the mouse.
    QWindow* window = area.windowHandle();
    // Points are given in the frame's own coordinates and mapped to the area, because the events
    // are sent to the area's window.
    const auto at = [&](QPoint pos) { return d.frame->mapTo(&area, pos); };
    QTest::mouseMove(window, at(QPoint(d.frame->width() - 2, d.frame->height() - 2)));
    // The press lands 2 pixels inside the bottom-right corner. The drag passes 900 x 500, then 500
    // x 300, then 200 x 100, each below the limit, and the frame stops at 800 x 480.
    QTest::mousePress(window, Qt::LeftButton, {}, at(QPoint(d.frame->width() - 2, d.frame->height() - 2)));
    for (const QPoint to : {QPoint(900, 500), QPoint(500, 300), QPoint(200, 100)})
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, at(to));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(QPoint(200, 100)));
    EXPECT_EQ(d.frame->size(), QSize(800, 480));
    // The code may place it smaller, as Tile does.
    d.frame->resize(500, 300);
    EXPECT_EQ(d.frame->size(), QSize(500, 300));
    // The frame is taken out of the area before the area is destroyed, so that the area does not
    // delete a frame that OpenDocument still owns.
    area.removeSubWindow(d.frame.get());
    d.frame->setParent(nullptr);
}

// Split starts a tracking mode in which each Right press moves the divider by 10 pixels. Escape
// puts it back and ends tracking; Return keeps the new place and also ends tracking.
TEST_F(ChildFrameTest, SplitMovesTheDividerByKeysUntilEnterOrEscape) {
    OpenDocument d = MakeSample();
    d.frame->showNormal();
    d.frame->resize(1400, 600);
    d.frame->show();
    QApplication::processEvents();
    CommandUpdate ui;
    ASSERT_TRUE(d.frame->OnUpdateCommand(cmd::WindowSplit, ui));
    EXPECT_TRUE(ui.enabled);
    const int start = d.frame->Splitter()->sizes()[0];

    d.frame->OnCommand(cmd::WindowSplit);
    Press(&d.Tree(), Qt::Key_Right);
    Press(&d.Tree(), Qt::Key_Right);
    // Two Right presses give start + 20, that is 10 pixels each.
    EXPECT_EQ(d.frame->Splitter()->sizes()[0], start + 20);
    Press(&d.Tree(), Qt::Key_Escape);
    EXPECT_EQ(d.frame->Splitter()->sizes()[0], start);
    EXPECT_FALSE(d.frame->IsSplitTracking());

    d.frame->OnCommand(cmd::WindowSplit);
    Press(&d.Tree(), Qt::Key_Right);
    Press(&d.Tree(), Qt::Key_Return);
    EXPECT_EQ(d.frame->Splitter()->sizes()[0], start + 10);
    // The keys reach the tree again.
    d.Tree().SelectNode(Node(d.Tree(), {0}));
    Press(&d.Tree(), Qt::Key_Insert);
    EXPECT_EQ(d.Tree().GetNodeKind(d.Tree().currentItem()), NodeStory);
}

// In a Scrum sample, node {1} is the second iteration, and the view names it with a "sprint:"
// prefix. Both export commands are handled by the tree but disabled, and the unchanged sample
// needs no save question.
TEST_F(ChildFrameTest, TheViewNamesTheSelectedObjectAndExportsNothingYet) {
    OpenDocument d = MakeSample(ProjectTypeScrum);
    d.Tree().SelectNode(Node(d.Tree(), {1}));
    EXPECT_EQ(d.doc->GetView()->ShownText(), "sprint: Iteration 2");
    EXPECT_EQ(d.doc->GetShownSheet().kind, SheetKind::Iteration);
    for (int id : {cmd::ExportExcel, cmd::ExportOds}) {
        CommandUpdate ui;
        ASSERT_TRUE(d.Tree().OnUpdateCommand(id, ui));
        EXPECT_FALSE(ui.enabled);
    }
    EXPECT_EQ(d.doc->PromptSaveChanges(), SavePromptResult::NothingToSave);
    EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace
}  // namespace km::test

namespace km::test {
namespace {

// The sample is saved inside a block, so its document and frame are gone before the manager opens
// the file. The manager is given an area, a recent list of 4 entries and the template that makes
// KestrelmondeDoc objects, which is why the casts below hold.
TEST_F(ChildFrameTest, TheTemplateOpensAFileIntoItsFrameAndSaveAsRenamesIt) {
    {
        OpenDocument seed = MakeSample();
        ASSERT_TRUE(SaveAs(seed, Path("seed.kstz")));
    }
    QMdiArea area;
    RecentFileList recent(4);
    DocumentManager manager;
    manager.SetArea(&area);
    manager.SetRecentFileList(&recent);
    manager.SetTemplate(std::make_unique<KestrelmondeDocTemplate>());
    auto* doc = static_cast<KestrelmondeDoc*>(manager.OpenDocumentFile(Path("seed.kstz")));
    ASSERT_TRUE(doc);
    doc->SetDocumentManager(&manager);
    auto* frame = static_cast<ChildFrame*>(manager.FrameOf(doc));
    // "Apollo\n  Iteration 1\n" is 6 + 1 + 13 + 1 = 21 characters: the project, then its first
    // iteration indented by two spaces.
    EXPECT_EQ(Outline(*frame->Tree()).substr(0, 21), "Apollo\n  Iteration 1\n");
    // "[*]" is Qt's place-holder where the title shows the modified mark.
    EXPECT_EQ(frame->windowTitle(), "seed.kstz[*]");

    // chooseSavePath stands in for the save dialog with a fixed answer. The .kstt name makes the
    // storage plain XML, the frame's title follows the new name, and the path goes to the top of
    // the recent list.
    doc->chooseSavePath = [this] { return std::optional<std::u16string>(Path("copy.kstt")); };
    frame->Tree()->setFocus();
    ASSERT_TRUE(doc->OnCommand(cmd::FileSaveAs));
    EXPECT_EQ(frame->windowTitle(), "copy.kstt[*]");
    EXPECT_EQ(doc->GetStorageKind(), StoragePlainXml);
    EXPECT_EQ(recent[0], Path("copy.kstt"));
    // Documents and frames are closed while the area and recent list the manager points to still
    // exist.
    manager.CloseAllDocuments();
}

}  // namespace
}  // namespace km::test
