// The apply transaction seen from a sheet: one apply is one undo step and
// one announcement; an apply with nothing to apply records and tells
// nothing; a never-applied task closes the step the tree held for it.
#include <QLineEdit>
#include <QSignalSpy>

#include "TaskSheetFixture.h"
#include "model/Story.h"
#include "sheets/BaseSheet.h"
#include "shell/frame/CommandIds.h"

namespace km::test {
namespace {

using ApplyTransactionTest = TaskSheetFixture;

TEST_F(ApplyTransactionTest, OneApplyIsOneStepAnnouncedOnce) {
    Open("timegrid-xp.kstt");
    Select(0, 0);
    QSignalSpy changed(doc.get(), &KestrelmondeDoc::ObjectChanged);
    Page().EstimateEdit()->setText("20");
    Sheet()->PressApply();
    EXPECT_EQ(Model().undoHistory->undoStack.size(), 1u);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<ModelObject*>(), static_cast<ModelObject*>(&TaskAt(0, 0)));
    EXPECT_EQ(changed[0][1].toInt(), 0);

    // Unchanged page: nothing to apply, so no step and no announcement.
    Sheet()->PressApply();
    EXPECT_EQ(Model().undoHistory->undoStack.size(), 1u);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ApplyTransactionTest, TheFirstApplyOfAnAddedTaskRecordsItsAddition) {
    Open("timegrid-xp.kstt");
    Story& story = *Model().iterations[0]->stories[0];
    const size_t tasks = story.tasks.size();
    Tree().SelectNode(Tree().NodeOf(&story));
    Tree().OnCommand(treecmd::AddTask);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_TRUE(Model().undoHistory->undoStack.empty());
    QSignalSpy changed(doc.get(), &KestrelmondeDoc::ObjectChanged);
    Page().NameEdit()->setText("Review");
    Page().EstimateEdit()->setText("4");
    Sheet()->PressApply();
    ASSERT_EQ(story.tasks.size(), tasks + 1);
    EXPECT_FALSE(story.tasks.back()->isNew);
    EXPECT_EQ(Model().undoHistory->undoStack.size(), 1u);
    EXPECT_EQ(changed.count(), 1);

    // Undoing the addition takes the task away again.
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_EQ(story.tasks.size(), tasks);
}

}  // namespace
}  // namespace km::test
