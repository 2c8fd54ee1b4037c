#pragma once
// The sheet of a story selected in the tree: General and Tasks.

#include "sheets/BaseSheet.h"

namespace km {

class Story;
class StoryGeneralPage;
class StoryTaskPage;

class StoryPropSheet : public BaseSheet {
    Q_OBJECT
public:
    StoryPropSheet(KestrelmondeDoc& document, Story& story, QWidget* parent = nullptr);

    StoryGeneralPage* General() const { return general_; }
    StoryTaskPage* Tasks() const { return tasks_; }

protected:
    void OnPageChanged(int index) override;

private:
    Story& story_;
    StoryGeneralPage* general_;
    StoryTaskPage* tasks_;
};

}  // namespace km
