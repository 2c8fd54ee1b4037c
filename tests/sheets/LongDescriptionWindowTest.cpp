// A project whose story holds a pasted log, opened in the real main window
// with the story's page shown: the status bar names the open, then the
// description's layout, whose word stays until the layout is done.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStatusBar>
#include <QStringList>

#include <string>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "shell/frame/ColorStatusBar.h"

namespace km::test {
namespace {

class LongDescriptionWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void TearDown() override { Stop(); }
};

TEST_F(LongDescriptionWindowTest, AnOpenNamesItselfAndTheLayoutOfTheDescriptionAfterIt) {
    ASSERT_NO_FATAL_FAILURE(Start("project-xp.kstt"));
    // A story holding a log of 2 MiB, selected as the project is saved.
    Story& story = *Document().GetProject().iterations.at(0)->stories.at(0);
    std::string log;
    for (int line = 0; log.size() < (size_t{2} << 20); ++line)
        log += "2026-03-04 12:00:00 INFO GET /api/stories/" + std::to_string(line) + std::string(100, '.') +
               "\n";
    story.description = log;
    story.rtf.clear();
    Tree().RebuildTree();
    Tree().SelectNode(Tree().NodeOf(&story));
    const QString saved = folders.Path("log.kstz");
    ASSERT_TRUE(Document().SaveProjectToFile(saved.toStdU16String(), StorageCompressedXml));
    app->Documents().CloseAllDocuments();
    Idle();

    QStringList words;
    QObject::connect(Frame().GetStatusBar(), &QStatusBar::messageChanged,
                     [&words](const QString& word) { words << word; });
    ASSERT_NE(app->Documents().OpenDocumentFile(saved.toStdU16String()), nullptr);
    const QString layingOut = QStringLiteral("Laying out the description...");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120'000 &&
           (!words.contains(layingOut) || !Frame().GetStatusBar()->currentMessage().isEmpty()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "Opening '" + saved + "'...");
    // Once shown, the layout's word stays until the layout is done.
    const qsizetype shown = words.indexOf(layingOut);
    ASSERT_GE(shown, 0) << words.join('|').toStdString();
    EXPECT_EQ(words.indexOf(QString(), shown), words.size() - 1) << words.join('|').toStdString();
    EXPECT_EQ(Frame().GetStatusBar()->currentMessage(), "");
}

}  // namespace
}  // namespace km::test
