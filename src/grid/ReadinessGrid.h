#pragma once
// The story readiness report: every story of an iteration with the share
// of its coding, testing and whole work that is done, most finished first.
// A click on a story's ID asks the owner to show that story.

#include "grid/ReadinessRow.h"
#include "grid/control/CGridCtrl.h"

#include <functional>
#include <memory>
#include <vector>

namespace km {

class Iteration;
class Story;

class ReadinessGrid : public CGridCtrl {
public:
    // Called with the story whose ID was clicked; the owner selects it in
    // the tree later, after the click has been handled.
    using StoryLinkHandler = std::function<void(Story*)>;

    ReadinessGrid(Iteration* iteration, StoryLinkHandler onStoryLink, QWidget* parent = nullptr,
                  std::shared_ptr<const TextMeasurer> measurer = nullptr);

    void Rebuild();
    void LoadValues();
    Story* FindStoryAtRow(int row) const;
    void OnFixedColumnClick(CCellID& cell) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Iteration* iteration_;
    StoryLinkHandler onStoryLink_;
    std::vector<std::shared_ptr<ReadinessRow>> rows_;
};

}  // namespace km
