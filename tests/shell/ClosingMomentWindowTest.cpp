// The main window closed while file or server work runs closes once that
// work has ended, and never under a menu she opened meanwhile: its close
// would free the tree whose menu still stands. Once the menu has closed,
// the program closes, asking about every unsaved document.
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

#include <thread>

#include "ServerWindowFixture.h"

namespace km::test {
namespace {

constexpr const char* kSaveChanges = "Save changes to ";

class ClosingMomentWindowTest : public ServerWindowTest {
protected:
    KestrelmondeDoc* OpenEdited(const std::string& name) {
        const Guid id = StoreShared(name, false);
        EXPECT_TRUE(app->OpenServerDocument(id, Utf8ToWide(name)));
        KestrelmondeDoc* document = Active();
        if (document) {
            document->GetProject().name = name + ", unsaved";
            document->SetModifiedFlag(true);
        }
        return document;
    }

    size_t SaveQuestions() const {
        size_t n = 0;
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            n += scripted->Text(i).rfind(kSaveChanges, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(ClosingMomentWindowTest, AClosePostponedByWorkWaitsForTheTreesMenu) {
    scripted->AnswerAlways(Utf8ToWide(kSaveChanges), PromptAnswer::No);
    ASSERT_NE(OpenEdited("Zeus"), nullptr);
    KestrelmondeDoc* apollo = OpenEdited("Apollo");
    ASSERT_NE(apollo, nullptr);
    MainFrame* frame = app->GetMainFrame();
    QPointer<TreeView> tree(TreeViewOf(*apollo));
    ASSERT_TRUE(tree);

    // She closes the main window while a file's work runs: it stays.
    std::optional<bool> closedDuringWork;
    QTimer::singleShot(0, frame, [&] { closedDuringWork = frame->close(); });
    RunKeepingWindowsPainted([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return true;
    });
    ASSERT_EQ(closedDuringWork, std::optional<bool>(false));
    EXPECT_TRUE(frame->isVisible());

    // The work has ended; she right-clicks the tree and reads its menu
    // longer than the close waits between its tries.
    bool menuShown = false;
    size_t openWhileMenuStood = 0;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuShown = true;
        QTest::qWait(400);
        openWhileMenuStood = app->Documents().Documents().size();
        menu->close();
    });
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
    ASSERT_TRUE(menuShown);
    EXPECT_EQ(openWhileMenuStood, 2u);
    EXPECT_EQ(SaveQuestions(), 0u);

    // Once the menu has closed, the program closes, after asking about
    // each unsaved document.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000));
    EXPECT_EQ(SaveQuestions(), 2u);
    EXPECT_TRUE(app->Documents().Documents().empty());
    EXPECT_FALSE(tree);
}

}  // namespace
}  // namespace km::test
