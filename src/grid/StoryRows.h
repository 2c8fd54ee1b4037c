#pragma once
// The rows of a story's figures in the time-reporting grids: its done
// percentage per shown day (all work, coding, testing) and the work done
// per day. Each row reads the story's tasks directly; the document's
// filters play no part here.

#include "grid/BaseRow.h"

#include <cstdint>

namespace km {

class Story;

class StoryPercentRow : public BaseRow {
public:
    StoryPercentRow(Story* story, int32_t workType, int gridRow, const std::u16string& label, GridStore* grid,
                    const GridDocumentSettings* settings);
    void FillValues() override;
    Story* GetStory() const { return story_; }

private:
    Story* story_;
    int32_t workType_;
};

class StoryPerDayRow : public BaseRow {
public:
    StoryPerDayRow(Story* story, int32_t workType, int gridRow, const std::u16string& label, GridStore* grid,
                   const GridDocumentSettings* settings);
    void FillValues() override;

private:
    Story* story_;
    int32_t workType_;
};

// The block's story row: the done percentage of all the story's tasks.
class StoryDonePercentRow final : public StoryPercentRow {
public:
    StoryDonePercentRow(Story* story, int gridRow, GridStore* grid, const GridDocumentSettings* settings);
};

class StoryDoneCodingPercentRow final : public StoryPercentRow {
public:
    StoryDoneCodingPercentRow(Story* story, GridStore* grid, const GridDocumentSettings* settings);
};

class StoryDoneTestingPercentRow final : public StoryPercentRow {
public:
    StoryDoneTestingPercentRow(Story* story, GridStore* grid, const GridDocumentSettings* settings);
};

class StoryDonePerDayRow final : public StoryPerDayRow {
public:
    StoryDonePerDayRow(Story* story, GridStore* grid, const GridDocumentSettings* settings);
};

class StoryDonePerDayCodingRow final : public StoryPerDayRow {
public:
    StoryDonePerDayCodingRow(Story* story, GridStore* grid, const GridDocumentSettings* settings);
};

class StoryDonePerDayTestingRow final : public StoryPerDayRow {
public:
    StoryDonePerDayTestingRow(Story* story, GridStore* grid, const GridDocumentSettings* settings);
};

}  // namespace km
