// The document manager behind the frame, dropped files, the exit path and
// when work that closes documents may run.
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FrameFixture.h"
#include "core/DragUnderWay.h"
#include "shell/common/CommandIds.h"
#include "shell/document/ClosingWork.h"

namespace km::test {
namespace {

using DocumentsTest = FrameFixture;

TEST_F(DocumentsTest, AFileAlreadyOpenIsActivatedNotOpenedAgain) {
    StubDocument* first = OpenStub(u"/tmp/one.kstz");
    OpenStub(u"/tmp/two.kstz");
    EXPECT_EQ(OpenStub(u"/tmp/../tmp/one.kstz"), first);
    EXPECT_EQ(stubTemplate->created.size(), 2u);
    EXPECT_EQ(documents->ActiveDocument(), first);
    EXPECT_EQ(frame->windowTitle(), " - one.kstz[*]");  // no product title set here
    EXPECT_EQ(recent[0], u"/tmp/two.kstz");             // activating is not opening
    EXPECT_EQ(recent[1], u"/tmp/one.kstz");
}

TEST_F(DocumentsTest, FailedOpenLeavesNothingBehind) {
    stubTemplate->openResult = false;
    EXPECT_EQ(OpenStub(u"/tmp/bad.kstz"), nullptr);
    EXPECT_TRUE(documents->Documents().empty());
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(recent[0].empty());
}

TEST_F(DocumentsTest, NewDocumentsAreNumbered) {
    ShellDocument* a = documents->NewDocument();
    ShellDocument* b = documents->NewDocument();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTitle(), u"Untitled1");
    EXPECT_EQ(b->GetTitle(), u"Untitled2");
    EXPECT_TRUE(a->GetPathName().empty());
}

TEST_F(DocumentsTest, ClosingAsksTheDocumentFirst) {
    StubDocument* document = OpenStub(u"/tmp/keep.kstz");
    document->saveModifiedResult = false;
    router->UpdateAll();
    EXPECT_FALSE(documents->CloseDocument(document));
    EXPECT_FALSE(frame->close());  // the exit path asks too
    EXPECT_EQ(documents->Documents().size(), 1u);

    document->saveModifiedResult = true;
    documents->FrameOf(document)->close();  // the frame's close box
    QCoreApplication::processEvents();
    EXPECT_TRUE(documents->Documents().empty());
}

// A handling that runs events holds its document: closed meanwhile, the
// document leaves the list and its window the area at once, but both live
// until the last hold (a copy too) is let go.
TEST_F(DocumentsTest, ADocumentClosedWhileHeldLivesUntilTheLastHoldIsLetGo) {
    StubDocument* held = OpenStub(u"/tmp/held.kstz");
    StubDocument* other = OpenStub(u"/tmp/other.kstz");
    QPointer<ShellDocument> alive(held);
    QPointer<QMdiSubWindow> window(documents->FrameOf(held));
    DocumentHold hold = documents->Hold(held);
    std::optional<DocumentHold> copy(hold);

    documents->DiscardDocument(held);
    EXPECT_FALSE(documents->IsOpen(held));
    EXPECT_TRUE(documents->IsDiscarded(held));
    EXPECT_EQ(held->closed, 1);
    EXPECT_EQ(documents->Documents(), std::vector<ShellDocument*>{other});
    EXPECT_EQ(documents->ActiveDocument(), other);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(frame->MdiArea()->subWindowList().contains(window.data()));
    // Closing it again does nothing more.
    EXPECT_TRUE(documents->CloseDocument(held));
    EXPECT_EQ(held->closed, 1);

    hold.Reset();
    EXPECT_TRUE(alive);
    copy.reset();
    EXPECT_FALSE(alive);
    EXPECT_FALSE(window);
    EXPECT_FALSE(documents->IsDiscarded(held));

    // Unheld, a document goes at once.
    QPointer<ShellDocument> unheld(other);
    documents->DiscardDocument(other);
    EXPECT_FALSE(unheld);
    EXPECT_TRUE(documents->Documents().empty());
}

// Work that closes documents (a postponed close, a reload, the watcher's
// handling) runs in the order posted, never at once, and only once nothing
// that may still use a document stands: a handling that holds one (or
// none yet), a menu, a modal box, a drag.
TEST_F(DocumentsTest, WorkThatClosesDocumentsWaitsUntilNothingStands) {
    StubDocument* document = OpenStub(u"/tmp/held.kstz");
    struct Standing {
        const char* label;
        // Begins it, and returns what ends it.
        std::function<std::function<void()>()> begin;
    };
    const std::vector<Standing> rows = {
        {"a handling holding the document",
         [&] {
             auto hold = std::make_shared<DocumentHold>(documents->Hold(document));
             return std::function<void()>([hold] { hold->Reset(); });
         }},
        {"a handling holding none yet",
         [&] {
             auto hold = std::make_shared<DocumentHold>(documents->HoldAny());
             return std::function<void()>([hold] { hold->Reset(); });
         }},
        {"a menu",
         [&] {
             auto menu = std::make_shared<QMenu>(frame.get());
             menu->addAction("Item");
             menu->popup(frame->mapToGlobal(QPoint(10, 10)));
             return std::function<void()>([menu] { menu->close(); });
         }},
        {"a modal box",
         [&] {
             auto box = std::make_shared<QDialog>(frame.get());
             box->setModal(true);
             box->show();
             return std::function<void()>([box] { box->hide(); });
         }},
        {"a drag",
         [] {
             auto drag = std::make_shared<std::optional<DragUnderWay>>(std::in_place);
             return std::function<void()>([drag] { drag->reset(); });
         }},
    };
    for (const Standing& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<int> ran;
        const std::function<void()> end = row.begin();
        EXPECT_FALSE(documents->MayCloseDocuments());
        for (int n : {1, 2})
            documents->WhenMayCloseDocuments(frame.get(), [&ran, n] { ran.push_back(n); });
        QTest::qWait(2 * ClosingWork::kRetryMs);
        EXPECT_TRUE(ran.empty());
        end();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 2000));
        EXPECT_EQ(ran, (std::vector<int>{1, 2}));
        EXPECT_TRUE(documents->MayCloseDocuments());
    }

    // At a quiet moment too, it waits for the caller to return; work whose
    // context has gone is dropped.
    bool ran = false;
    auto context = std::make_unique<QObject>();
    documents->WhenMayCloseDocuments(context.get(), [] { ADD_FAILURE() << "its context had gone"; });
    documents->WhenMayCloseDocuments(frame.get(), [&] { ran = true; });
    context.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
}

TEST_F(DocumentsTest, DroppedFilesOpen) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/dropped one.kstz"), QUrl::fromLocalFile("/tmp/two.kstt")});
    frame->OpenDroppedFiles(data);
    ASSERT_EQ(stubTemplate->created.size(), 2u);
    EXPECT_EQ(stubTemplate->created[0]->openedPaths[0], u"/tmp/dropped one.kstz");
    EXPECT_EQ(stubTemplate->created[1]->openedPaths[0], u"/tmp/two.kstt");
}

TEST_F(DocumentsTest, TheWindowThatComesForwardAfterAMaximisedOneIsMaximised) {
    StubDocument* first = OpenStub(u"/tmp/first.kstz");
    StubDocument* second = OpenStub(u"/tmp/second.kstz");
    StubDocument* third = OpenStub(u"/tmp/third.kstz");
    frame->MdiArea()->setActiveSubWindow(documents->FrameOf(second));
    documents->FrameOf(second)->showMaximized();
    ASSERT_TRUE(documents->CloseDocument(second));
    QCoreApplication::processEvents();
    ShellDocument* next = documents->ActiveDocument();
    ASSERT_TRUE(next == first || next == third);
    EXPECT_TRUE(documents->FrameOf(next)->isMaximized());

    // A window in its normal state leaves the next one as it is.
    documents->FrameOf(next)->showNormal();
    ASSERT_TRUE(documents->CloseDocument(next));
    QCoreApplication::processEvents();
    ASSERT_NE(documents->ActiveDocument(), nullptr);
    EXPECT_FALSE(documents->FrameOf(documents->ActiveDocument())->isMaximized());
}

TEST_F(DocumentsTest, WindowCommandsNeedAChildWindow) {
    EXPECT_FALSE(router->Action(cmd::WindowCascade)->isEnabled());
    OpenStub(u"/tmp/w.kstz");
    EXPECT_TRUE(router->Action(cmd::WindowCascade)->isEnabled());
    EXPECT_TRUE(router->Action(cmd::WindowTile)->isEnabled());
    EXPECT_FALSE(router->Action(cmd::WindowSplit)->isEnabled());  // the child frame's, later
}

}  // namespace
}  // namespace km::test
