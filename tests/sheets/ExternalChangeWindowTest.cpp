// Another instance changes the file while the window shows a task of it:
// the save merges that change in, the window shows the same task of the
// merged project, and nothing showed an object of the old one meanwhile.
#include <gtest/gtest.h>

#include "AppWindowFixture.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/CommandRouter.h"

namespace km::test {

namespace {

class ExternalChangeWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { Start("timegrid-xp.kstt"); }
    void TearDown() override { Stop(); }

    void AnotherInstanceAddsAStory() {
        KestrelmondeDoc other;
        ASSERT_TRUE(other.OnOpenDocument(path.toStdU16String()));
        Iteration& iteration = *other.GetProject().iterations.at(0);
        StoryPtr story = iteration.AddStory("X-1");
        story->name = "Theirs";
        added = story->GetGuid();
        ASSERT_TRUE(other.SaveProjectToFile(path.toStdU16String(), other.GetStorageKind()));
    }

    Guid added;
};

}  // namespace

TEST_F(ExternalChangeWindowTest, ASaveMergesTheChangeAndShowsTheSameTaskOfTheMergedProject) {
    Task& form = *Document().GetProject().iterations[0]->stories[0]->tasks[0];
    const Guid formId = form.GetGuid();
    Tree().SelectNode(Tree().NodeOf(&form));
    ASSERT_NE(Sheet(), nullptr);
    ASSERT_NO_FATAL_FAILURE(AnotherInstanceAddsAStory());

    // Replacing the project rebuilds the tree while the window is kept
    // painted: a sheet left on the old task read it after it was freed.
    bool sheetOnOldObjects = false;
    QObject::connect(&Document(), &KestrelmondeDoc::ProjectAboutToBeReplaced,
                     [&] { sheetOnOldObjects = ViewOf(Document())->GetSheet() != nullptr; });
    Document().SetModifiedFlag(true);
    EXPECT_TRUE(app->Router().Execute(cmd::FileSave));
    Idle();
    EXPECT_FALSE(sheetOnOldObjects);
    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);

    Project& merged = Document().GetProject();
    ASSERT_NE(merged.iterations[0]->FindStoryByGuid(added), nullptr);
    EXPECT_EQ(merged.iterations[0]->FindStoryByGuid(added)->name, "Theirs");
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(static_cast<Task*>(TreeView::ObjectOf(Tree().currentItem()))->GetGuid(), formId);
    EXPECT_NE(Sheet(), nullptr);
}

}  // namespace km::test
