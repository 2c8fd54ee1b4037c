#pragma once
// The sheet of an iteration (a sprint): General, Stories, the three
// charts, Resources && Budget behind the project's budget password, and the
// readiness, summary and workload reports. It opens on the tab last used in
// an iteration sheet of the project.

#include "sheets/BaseSheet.h"

namespace km {

class Iteration;
class IterationGeneralPage;
class IterationReadinessPage;
class IterationResourcesPage;
class IterationStoryPage;
class IterationSummaryPage;
class IterationWorkloadPage;

class IterationPropSheet : public BaseSheet {
    Q_OBJECT
public:
    enum Tab {
        General = 0,
        Stories,
        TrackChart,
        ScopeChart,
        BurnDown3D,
        Resources,
        Readiness,
        Summary,
        Workload,
        TabCount
    };

    IterationPropSheet(Iteration& iteration, KestrelmondeDoc& document, QWidget* parent = nullptr);

    Iteration& GetIteration() const { return iteration_; }
    IterationGeneralPage* GeneralPage() const { return general_; }
    IterationStoryPage* StoryPage() const { return stories_; }
    IterationResourcesPage* ResourcesPage() const { return resources_; }
    IterationReadinessPage* ReadinessPage() const { return readiness_; }
    IterationSummaryPage* SummaryPage() const { return summary_; }
    IterationWorkloadPage* WorkloadPage() const { return workload_; }

protected:
    void OnPageChanged(int index) override;
    bool CanEnterPage(int index) override;

private:
    int StartTab();

    Iteration& iteration_;
    IterationGeneralPage* general_;
    IterationStoryPage* stories_;
    IterationResourcesPage* resources_;
    IterationReadinessPage* readiness_;
    IterationSummaryPage* summary_;
    IterationWorkloadPage* workload_;
};

}  // namespace km
