// What the status bar says in the real main window: every open names
// itself from the command until the window is usable, and a save that
// merged a colleague's changes keeps its note after the work that follows.
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "shell/ServerWindowFixture.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/frame/ColorStatusBar.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"

namespace km::test {
namespace {

const QString kLayingOut = QStringLiteral("Laying out the description...");

// A log long enough to be laid out in steps, as a pasted log of tens of MiB.
std::string LongLog(size_t bytes = size_t{2} << 20) {
    std::string log;
    for (int line = 0; log.size() < bytes; ++line)
        log += "2026-03-04 12:00:00 INFO GET /api/stories/" + std::to_string(line) + std::string(100, '.') +
               "\n";
    return log;
}

// Whether the bar as it is laid out now shows its message: dark pixels
// in its message pane, the third at its start (the validation pane's red
// text does not count).
bool MessageSeen(QStatusBar& bar) {
    const QImage image = bar.grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() / 3; ++x) {
            const QRgb pixel = image.pixel(x, y);
            dark += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 110;
        }
    }
    return dark > 20;
}

// Every word the status bar shows, the words it was painted with, and
// those it showed where they could not be seen.
struct StatusRecord {
    void Follow(QStatusBar& bar) {
        QObject::connect(&bar, &QStatusBar::messageChanged, [this](const QString& word) { words << word; });
        painter.bar = &bar;
        painter.painted = &painted;
        bar.installEventFilter(&painter);
        // Looked at whenever events are handled, the long work's own
        // included.
        QObject::connect(&look, &QTimer::timeout, [this, &bar] { LookAt(bar); });
        look.start(20);
    }
    // Handles events until the description's layout has been named and the
    // bar is empty again.
    void WaitUntilLaidOut(const QStatusBar& bar) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120'000 && (!words.contains(kLayingOut) || !bar.currentMessage().isEmpty()))
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The bar's word, once its layout has followed the message, is seen.
    void LookAt(QStatusBar& bar) {
        if (!bar.currentMessage().isEmpty() && !MessageSeen(bar))
            unseen << bar.currentMessage();
    }
    // From the command to the usable window the bar is never empty.
    void ExpectNamedThroughout(const QString& opening) const {
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.front(), opening);
        EXPECT_EQ(words.indexOf(QString()), words.size() - 1) << words.join('|').toStdString();
        for (const QString& word : words)
            EXPECT_TRUE(word.isEmpty() || painted.contains(word)) << word.toStdString();
        EXPECT_TRUE(unseen.empty()) << unseen.join('|').toStdString();
    }

    struct Painter : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                *painted << bar->currentMessage();
            return false;
        }
        QStatusBar* bar = nullptr;
        QStringList* painted = nullptr;
    } painter;
    QStringList words;
    QStringList painted;
    QStringList unseen;
    QTimer look;
};

enum class Way { File, RecentList, CommandLine };

class OpenWordsWindowTest : public ::testing::TestWithParam<Way>, public AppWindowFixture {
protected:
    void TearDown() override { Stop(); }

    // A project whose story, selected as it is saved, holds a long log.
    QString SaveLogProject() {
        Story& story = *Document().GetProject().iterations.at(0)->stories.at(0);
        story.description = LongLog();
        story.rtf.clear();
        Tree().RebuildTree();
        Tree().SelectNode(Tree().NodeOf(&story));
        const QString saved = folders.Path("log.kstz");
        EXPECT_TRUE(Document().SaveProjectToFile(saved.toStdU16String(), StorageCompressedXml));
        app->Documents().CloseAllDocuments();
        Idle();
        return saved;
    }
};

TEST_P(OpenWordsWindowTest, TheBarNamesTheOpenUntilTheDescriptionIsLaidOut) {
    ASSERT_NO_FATAL_FAILURE(Start("project-xp.kstt"));
    const QString saved = SaveLogProject();
    StatusRecord record;
    switch (GetParam()) {
        case Way::File:
            record.Follow(*Frame().GetStatusBar());
            ASSERT_NE(app->Documents().OpenDocumentFile(saved.toStdU16String()), nullptr);
            break;
        case Way::RecentList:
            app->GetRecentFileList()->Add(saved.toStdU16String());
            record.Follow(*Frame().GetStatusBar());
            app->Router().UpdateAll();
            app->Router().Action(cmd::FileMruFirst)->trigger();
            break;
        case Way::CommandLine: {
            app->ExitInstance(0);
            app = std::make_unique<KestrelmondeApp>();
            app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
            app->SetRegisterFileTypes(false);
            app->Hooks().checkForNewVersion = [] { return false; };
            // The start paints its window before the open begins.
            QTimer::singleShot(0, [&] { record.Follow(*Frame().GetStatusBar()); });
            ASSERT_TRUE(app->InitInstance({"kestrelmonde", saved}));
            break;
        }
    }
    record.WaitUntilLaidOut(*Frame().GetStatusBar());

    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    ASSERT_EQ(app->Documents().Documents().size(), 1u);
    record.ExpectNamedThroughout("Opening '" + saved + "'...");
    EXPECT_TRUE(record.words.contains(kLayingOut)) << record.words.join('|').toStdString();
    EXPECT_EQ(Frame().GetStatusBar()->currentMessage(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenWordsWindowTest,
                         ::testing::Values(Way::File, Way::RecentList, Way::CommandLine));

class ServerWordsWindowTest : public ServerWindowTest {
protected:
    void SetUp() override {
        ServerWindowTest::SetUp();
        InstallPropertySheets();
    }
    QStatusBar& Bar() { return *app->GetMainFrame()->GetStatusBar(); }
    // Until the description's layout, named in `record`, is done.
    void WaitForTheLayout(const StatusRecord& record) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120'000 && (!record.words.contains(kLayingOut) || scripted->waitDepth > 0))
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

TEST_F(ServerWordsWindowTest, AServerOpenNamesTheDocumentUntilItsWindowIsBuilt) {
    StoreApollo();
    // A slow download: the bar is looked at while the window waits for it.
    SetFault({.operation = "GetProjectV2", .delayMs = 300});
    StatusRecord record;
    record.Follow(Bar());
    ASSERT_NE(OpenFirstFromServer(), nullptr);
    QApplication::processEvents();
    record.ExpectNamedThroughout("Opening 'Apollo'...");
    EXPECT_EQ(Bar().currentMessage(), "");
}

TEST_F(ServerWordsWindowTest, TheNoteOfAMergedSaveOutlastsTheLayoutThatFollows) {
    // Apollo's story holds a long log; anna has it on the screen.
    const Guid id = StoreApollo();
    BertChanges(id, [](Project& p) {
        const StoryPtr story = p.iterations.at(0)->AddStory("S1");
        story->name = "Log";
        story->description = LongLog(size_t{1} << 20);
    });
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    TreeView& tree = *TreeViewOf(*doc);
    StatusRecord opened;
    opened.Follow(Bar());
    tree.SelectNode(tree.NodeOf(doc->GetProject().iterations.at(0)->stories.at(0).get()));
    opened.WaitUntilLaidOut(Bar());

    // Bert stores first; anna's save merges his iteration.
    BertChanges(id, [](Project& p) { p.AddIteration("Bert's sprint"); });
    doc->GetProject().name = "Apollo renamed";
    doc->SetModifiedFlag(true);
    StatusRecord saved;
    saved.Follow(Bar());
    Command(cmd::FileSave)->trigger();
    ASSERT_FALSE(doc->IsModified());
    EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
    // The page shows the merged story again: its layout's word comes and
    // goes, and another document's open comes and goes.
    WaitForTheLayout(saved);
    const QString note = "Changes stored on the server by user 'bert' were merged in before saving.";
    EXPECT_EQ(Bar().currentMessage(), note) << saved.words.join('|').toStdString();
    EXPECT_TRUE(MessageSeen(Bar()));
    EXPECT_TRUE(saved.unseen.empty()) << saved.unseen.join('|').toStdString();
    const QString other = folders.Path("other.kstt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KM_FIXTURES_DIR "/xml/project-xp.kstt"), other));
    StatusRecord another;
    another.Follow(Bar());
    ASSERT_NE(app->Documents().OpenDocumentFile(other.toStdU16String()), nullptr);
    WaitForTheLayout(another);
    EXPECT_EQ(Bar().currentMessage(), note) << another.words.join('|').toStdString();
}

class GermanServerWordsWindowTest : public GermanServerWindowTest {
protected:
    ColorStatusBar& Bar() { return *app->GetMainFrame()->GetStatusBar(); }
};

// The columns from the first to the last dark pixel of the bar's message,
// drawn left of the validation pane.
int MessageInkWidth(ColorStatusBar& bar) {
    const QImage image = bar.grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < bar.GetValidationPane()->x(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 110) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// In German the merged save's note is longer than a third of the bar; the
// validation pane's own text is short, and leaves it the room.
TEST_F(GermanServerWordsWindowTest, TheNoteOfAMergedSaveIsReadWholeInAWindow1600Wide) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    MainFrame& frame = *app->GetMainFrame();
    frame.resize(1600, 900);
    QApplication::processEvents();
    ASSERT_EQ(Bar().width(), 1600);
    const int paneWidth = Bar().GetValidationPane()->width();

    BertChanges(id, [](Project& p) { p.AddIteration("Bert's sprint"); });
    doc->GetProject().name = "Apollo renamed";
    doc->SetModifiedFlag(true);
    Command(cmd::FileSave)->trigger();
    ASSERT_FALSE(doc->IsModified());
    const QString note = QString::fromUtf8(
        "Änderungen, die Benutzer 'bert' auf dem Server gespeichert hat, wurden vor dem Speichern "
        "übernommen.");
    ASSERT_EQ(Bar().currentMessage(), note);
    QApplication::processEvents();
    const int noteWidth = Bar().fontMetrics().horizontalAdvance(note);
    ASSERT_GT(noteWidth, Bar().width() / 3);
    // Its ink spans the whole text: cut, it would end where the pane begins.
    // So it does beside a short validation message, which stays whole too.
    ValidationPane& pane = *Bar().GetValidationPane();
    for (const QString& validation : {QString(), QStringLiteral("Validation OK")}) {
        pane.SetText(validation);
        QApplication::processEvents();
        EXPECT_GE(MessageInkWidth(Bar()), noteWidth - 4) << validation.toStdString();
        EXPECT_EQ(pane.DisplayedText(), validation);
    }

    // Without a message the panes share the bar as they did.
    Bar().clearMessage();
    QApplication::processEvents();
    EXPECT_EQ(Bar().GetValidationPane()->width(), paneWidth);
}

}  // namespace
}  // namespace km::test
