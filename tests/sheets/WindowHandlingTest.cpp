// The document windows in the real main window: Ctrl+W, Tile with many
// documents, the frame's title while documents are minimised.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QtTest/QTest>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "server/dialogs/ChangeServerPasswordDlg.h"
#include "server/dialogs/RegisterNewUser.h"
#include "server/dialogs/ServerSaveNewDlg.h"
#include "server/dialogs/ServerUserAddDlg.h"
#include "sheets/AddDateDlg.h"
#include "shell/application/QtUserPrompt.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/AboutDlg.h"
#include "shell/frame/CommandRouter.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

// The toolkit's warnings while a test runs (an ambiguous shortcut is one).
class WarningLog {
public:
    // Registers this object as the one log the shared static handler writes to, and keeps the
    // handler that was installed before so it can be chained and put back. The mutex guards
    // current_ because Qt may call a message handler from any thread.
    WarningLog() {
        std::lock_guard lock(mutex_);
        current_ = this;
        previous_ = qInstallMessageHandler(&Handle);
    }
    // current_ and previous_ are shared statics, so only one log should be alive at a time.
    ~WarningLog() {
        std::lock_guard lock(mutex_);
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    // Returns every recorded line that contains part as a substring, in the order the lines were
    // logged. The result is empty when none match.
    std::vector<std::string> Matching(const char* part) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const std::string& line : lines_)
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    // Records the line under the lock, then forwards it to the earlier handler outside the lock so
    // the usual output still appears.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            std::lock_guard lock(mutex_);
            if (current_)
                current_->lines_.push_back(text.toStdString());
        }
        if (previous_)
            previous_(type, context, text);
    }
    static inline std::mutex mutex_;
    static inline WarningLog* current_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    std::vector<std::string> lines_;
};

// Each test starts the whole application with timegrid-scrum.kstt as the active document and stops
// it afterwards.
class WindowHandlingTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { StartActive("timegrid-scrum.kstt"); }
    void TearDown() override { Stop(); }
};

TEST_F(WindowHandlingTest, CtrlWClosesTheActiveDocumentWithTheUsualQuestion) {
    WarningLog warnings;
    Document().SetModifiedFlag(true);
    Tree().setFocus();

    // The commands' states as the idle update leaves them.
    app->Router().UpdateAll();
    // The shortcut does nothing unless FileClose is enabled, so the idle update must have run
    // before the key is pressed.
    ASSERT_TRUE(app->Router().Action(cmd::FileClose)->isEnabled());

    // The answer is queued before the key press because the save question comes up inside the key
    // handling. With Cancel the document must stay open.
    prompt->Answer(PromptAnswer::Cancel);
    QTest::keyClick(Frame().windowHandle(), Qt::Key_W, Qt::ControlModifier);
    Idle();
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->Text(0), "Save changes to project.kstt?");
    EXPECT_EQ(app->Documents().Documents().size(), 1u);

    // The second press answers No: the document closes without being saved, and the prompt count
    // reaches two.
    prompt->Answer(PromptAnswer::No);
    app->Router().UpdateAll();
    QTest::keyClick(Frame().windowHandle(), Qt::Key_W, Qt::ControlModifier);
    Idle();
    EXPECT_EQ(prompt->shown.size(), 2u);
    EXPECT_TRUE(app->Documents().Documents().empty());
    // Qt logs "Ambiguous shortcut" when two enabled actions share Ctrl+W, and then neither of them
    // fires.
    EXPECT_EQ(warnings.Matching("Ambiguous shortcut"), std::vector<std::string>{});
}

// Builds a map from each key sequence's text to the actions that bind it. It takes enabled actions
// of visible child widgets, skipping WidgetShortcut ones that only act while their widget has
// focus, and adds the frame's own actions, which findChildren does not return. Each key must end
// up with exactly one owner.
TEST_F(WindowHandlingTest, EveryKeyOfTheMainWindowBelongsToOneCommand) {
    app->Router().UpdateAll();
    std::map<QString, std::vector<std::string>> owners;
    for (QWidget* widget : Frame().findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        for (QAction* action : widget->actions()) {
            if (!action->isEnabled() || action->shortcutContext() == Qt::WidgetShortcut)
                continue;
            for (const QKeySequence& key : action->shortcuts())
                owners[key.toString()].push_back(widget->metaObject()->className() + std::string(" ") +
                                                 action->text().toStdString());
        }
    }
    for (QAction* action : Frame().actions())
        if (action->isEnabled())
            for (const QKeySequence& key : action->shortcuts())
                owners[key.toString()].push_back("MainFrame " + action->text().toStdString());
    // Without this check, an empty map would let the per-key check pass without testing anything.
    ASSERT_FALSE(owners.empty());
    for (const auto& [key, actions] : owners)
        EXPECT_EQ(actions.size(), 1u) << key.toStdString() << ": " << ::testing::PrintToString(actions);
}

class ManyDocumentsTest : public WindowHandlingTest {
protected:
    // Copies the fixture's file under a new name for each extra document, because the same path
    // would only reopen the document that is already open. Idle runs after each open so the new
    // window's activation settles.
    void OpenMore(int count) {
        for (int i = 0; i < count; ++i) {
            const QString copy = folders.Path(qPrintable(QStringLiteral("copy%1.kstt").arg(++copies)));
            ASSERT_TRUE(QFile::copy(path, copy));
            ASSERT_NE(app->Documents().OpenDocumentFile(copy.toStdU16String()), nullptr);
            Idle();
        }
    }
    QMdiArea& Area() const { return *Frame().MdiArea(); }

    // Starts at 1, so the first copy is copy2.kstt and OpenMore(2) ends with copy3.kstt as the
    // active document.
    int copies = 1;
};

TEST_F(ManyDocumentsTest, TileShowsEveryOpenDocumentSideBySide) {
    Frame().resize(1600, 960);
    for (int count : {5, 7}) {
        SCOPED_TRACE(count);
        // Opens only the documents still missing. With one document open, 4 more are added to
        // reach 5; then 2 more are added to reach 7.
        OpenMore(count - static_cast<int>(app->Documents().Documents().size()));
        ASSERT_EQ(Area().subWindowList().size(), count);
        // One of them minimised meanwhile: it takes its tile too.
        Area().subWindowList()[1]->showMinimized();
        Idle();
        ASSERT_TRUE(app->Router().Execute(cmd::WindowTile));
        Idle();
        const QRect area = Area().viewport()->rect();
        const QList<QMdiSubWindow*> frames = Area().subWindowList();
        for (int i = 0; i < frames.size(); ++i) {
            QMdiSubWindow* frame = frames[i];
            EXPECT_TRUE(frame->isVisible()) << i;
            EXPECT_FALSE(frame->isMinimized()) << i;
            EXPECT_FALSE(frame->isMaximized()) << i;
            // The failure message prints the tile's geometry, the viewport and the window's
            // minimum size, so a tile pushed out by a minimum size can be told apart from a layout
            // error.
            EXPECT_TRUE(area.contains(frame->geometry()))
                << i << ": " << frame->geometry().x() << "," << frame->geometry().y() << " "
                << frame->geometry().width() << "x" << frame->geometry().height() << " in " << area.width()
                << "x" << area.height() << " min " << frame->minimumSize().width() << "x"
                << frame->minimumSize().height();
            // Comparing each window only with the earlier ones checks every pair exactly once.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(frame->geometry().intersects(frames[j]->geometry())) << i << " and " << j;
        }
    }
}

// After OpenMore(2), copy3.kstt is the active document. Minimising it must hand activation to a
// non-minimised document, and the frame title must follow that document.
TEST_F(ManyDocumentsTest, TheFrameTitleNamesTheActiveDocumentNotAMinimisedOne) {
    OpenMore(2);
    QMdiSubWindow* active = Area().activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(Frame().windowTitle().contains(" - copy3.kstt")) << Frame().windowTitle().toStdString();
    active->showMinimized();
    Idle();
    ShellDocument* now = app->Documents().ActiveDocument();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(app->Documents().FrameOf(now), active);
    EXPECT_FALSE(app->Documents().FrameOf(now)->isMinimized());
    EXPECT_TRUE(Frame().windowTitle().contains(QString::fromStdU16String(now->GetTitle())))
        << Frame().windowTitle().toStdString();
    EXPECT_FALSE(Frame().windowTitle().contains("copy3.kstt")) << Frame().windowTitle().toStdString();

    // The next one minimised: the one left takes over; with all of them
    // minimised, the last one stays the active document, as the title says.
    app->Documents().FrameOf(now)->showMinimized();
    Idle();
    ShellDocument* last = app->Documents().ActiveDocument();
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last, now);
    EXPECT_FALSE(app->Documents().FrameOf(last)->isMinimized());
    // With every window minimised, the active document does not change, and the title still names
    // it.
    app->Documents().FrameOf(last)->showMinimized();
    Idle();
    EXPECT_EQ(app->Documents().ActiveDocument(), last);
    EXPECT_TRUE(Frame().windowTitle().contains(QString::fromStdU16String(u" - " + last->GetTitle())))
        << Frame().windowTitle().toStdString();
}

// A title bar shows the title whole when the window is at least as wide as
// the title in a bold font, with room for the bar's icon and three buttons.
int TitleBound(const QWidget& window) {
    // Takes the title bar's font in bold and adds 100 pixels for the icon and three buttons. For
    // example, a title 200 pixels wide in bold needs a window at least 300 pixels wide.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + 100;
}

TEST_F(WindowHandlingTest, EveryDialogIsAtLeastAsWideAsItsTitle) {
    // A message box of a short text, as the application shows its messages.
    QtUserPrompt messages;
    // An empty caption and a long one. The box must be wide enough for whatever title the prompt
    // ends up giving it in either case.
    for (const char16_t* caption : {u"", u"Register New Server User"}) {
        int width = 0;
        int bound = 0;
        ModalDriver driver;
        // Runs on the modal box while it is shown. It records the width and the bound there, then
        // closes the box with Ok so Show returns.
        driver.Then([&](QWidget* modal) {
            width = modal->width();
            bound = TitleBound(*modal);
            qobject_cast<QMessageBox*>(modal)->done(QMessageBox::Ok);
        });
        messages.Show(u"OK", PromptButtons::Ok, PromptIcon::None, caption);
        // Ran() equal to 1 proves the callback ran, so width and bound are real measurements and
        // not their zero starting values.
        ASSERT_EQ(driver.Ran(), 1);
        EXPECT_GE(width, bound) << QString::fromStdU16String(caption).toStdString();
    }

    // The dialogs of the server and of the sheets.
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<RegisterNewUser>(&Frame()));
    dialogs.push_back(std::make_unique<ServerSaveNewDlg>(&Frame()));
    dialogs.push_back(std::make_unique<ChangeServerPasswordDlg>(&Frame()));
    dialogs.push_back(std::make_unique<ServerUserAddDlg>(&Frame()));
    dialogs.push_back(std::make_unique<AddDateDlg>(&Frame()));
    dialogs.push_back(std::make_unique<AboutDlg>(&Frame()));
    for (const auto& dialog : dialogs) {
        dialog->show();
        Idle();
        EXPECT_GE(dialog->width(), TitleBound(*dialog)) << dialog->windowTitle().toStdString();
        dialog->hide();
    }
}

}  // namespace
}  // namespace km::test
