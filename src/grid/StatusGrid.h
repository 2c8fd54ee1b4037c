#pragma once
// The small table on the General pages of the project, an iteration and a
// story: initial and current estimate, done and to do, for coding, testing
// and all work of the one node it was made for.

#include "grid/control/CGridCtrl.h"

namespace km {

class Iteration;
class Project;
class Story;

class StatusGrid : public CGridCtrl {
public:
    // Exactly one of the three is given: the node whose figures show.
    StatusGrid(Project* project, Iteration* iteration, Story* story, QWidget* parent = nullptr,
               std::shared_ptr<const TextMeasurer> measurer = nullptr);

    void Setup();
    void Fill();

protected:
    // The table fills its control at every size.
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Figures {
        float initial = 0, current = 0, done = 0, todo = 0;
    };
    Figures FiguresOf(int32_t workType) const;

    Project* project_;
    Iteration* iteration_;
    Story* story_;
};

}  // namespace km
