/*
 * Builds the property sheet of one story with its General and Tasks pages, following changes to
 * that story, and opens it on the tab last used for stories of its project.
 */
#include "sheets/StoryPropSheet.h"

#include "model/Project.h"
#include "model/Story.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryTaskPage.h"

namespace km {

StoryPropSheet::StoryPropSheet(KestrelmondeDoc& document, Story& story, QWidget* parent)
    : BaseSheet(&document, parent),
      story_(story),
      general_(new StoryGeneralPage(document, story)),
      tasks_(new StoryTaskPage(story, document)) {
    FollowChangesOf(story);
    AddPage(general_);
    AddPage(tasks_);
    // A story the tree has just added has no name yet: it opens as changed.
    if (story.name.empty())
        general_->FlagChanged();
    const Project* project = story.GetProject();
    int start = project ? project->storyLastActiveIndex : 0;
    // A new story, or a stored index outside the pages (such as 2 with two pages), opens on
    // General.
    if (story.isNew || start < 0 || start >= static_cast<int>(Pages().size()))
        start = 0;
    Create(start);
}

// The index is kept per project for the next story sheet.
void StoryPropSheet::OnPageChanged(int index) {
    if (Project* project = story_.GetProject())
        project->storyLastActiveIndex = index;
}

}  // namespace km
