#include "charts/TrackGraph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/ChartScale.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

constexpr const char* kContext = "IterationTrackChart";
// A point without a value: the line type leaves it out.
constexpr float kNoValue = 3.4028235e38f;
// Below the range of any track chart: the sector's data set only carries
// its legend entry.
constexpr float kBelowRange = -1000000.0f;
// Values this close to zero are shown and hovered as 0.
constexpr float kZeroBelow = 1.1920929e-6f;

std::u16string Text(const char* text) {
    return Translator::Translate(kContext, text);
}

// The figures of one refresh, each read once: D(i) the done work projected
// past the track date, L(i) the model's track upon work left (D(i) less the
// scope added since the initial estimate), split at the track date as the
// extrapolation takes it, and V(i) the work done on passed day i.
struct TrackDays {
    explicit TrackDays(const Iteration& iteration)
        : days(iteration, TrackChartWorkType, IterationDays::kSums | IterationDays::kProjection) {
        iteration.GetTrackSeries(centre, line);
        float projected = 0.0f;
        for (int i = 1; i <= days.workDays; ++i) {
            // The done work of the passed days, then the projection a step
            // per later work day, as Iteration::GetProjectedDoneSum adds it.
            projected = i <= days.passed ? days.Done(i) : static_cast<float>(projected + days.Step(i));
            doneByDay.push_back(projected);
        }
    }

    float Done(int i) const { return doneByDay[static_cast<size_t>(i - 1)]; }
    float Left(int i) const {
        const auto at = static_cast<size_t>(i - 1);
        return at < line.size() ? line[at] : centre[at - line.size()];
    }

    IterationDays days;
    std::vector<float> doneByDay;  // index i - 1
    std::vector<float> line;       // L(i) of the passed days
    std::vector<float> centre;     // L(i) of the later days
};

float Shown(float value) {
    return std::fabs(value) < kZeroBelow ? 0.0f : value;
}

}  // namespace

TrackGraph::TrackGraph(Iteration* iteration, QWidget* parent)
    : CGraph(GraphTypeLine, parent), iteration_(iteration) {}

TrackGraph::~TrackGraph() = default;

void TrackGraph::RefreshGraph() {
    const Iteration& iteration = *iteration_;
    const bool sprint = iteration.owner && !iteration.owner->IsXP();
    RemoveAllData();
    SetTitle(
        Utf8ToWide(iteration.GetName()) + u": " +
        Text(sprint ? "Sprint track upon work left/complete" : "Iteration track upon work left/complete"));
    SetLabelAngle(0);
    SetXAxisTitle(Text("Work Days"));
    SetYAxisTitle(iteration.owner ? iteration.owner->GetUnitsName() : std::u16string());
    AddColor(0, QColor(0, 0, 128));
    AddColor(1, QColor(255, 0, 255));
    AddColor(2, QColor(0, 255, 0));
    AddColor(3, QColor(255, 255, 255));
    SetLegend(0, Text("Track upon work left"), 0);
    SetLegend(1, Text("Track upon work complete"), 0);
    SetLegend(2, Text("Instant Team Velocity"), 0);
    SetLegend(3, Text("95% extrapolation sector"), 0);

    const int passed = iteration.GetPassedDayCount();
    if (passed < 1) {
        auto series = std::make_unique<CGraphSeries>();
        for (int k = 0; k < 4; ++k)
            series->SetData(k, 0.0f);
        AddSeries(std::move(series));
        // Nothing to forecast from: an earlier forecast must not stay
        // drawn over the empty chart.
        SetExtrapolation({}, {}, 0, nullptr);
        return;
    }

    const TrackDays track(iteration);
    const IterationDays& days = track.days;
    const float estimate = days.Estimate(passed);
    float largest = 10.0f;
    for (int i = 1; i <= days.workDays; ++i) {
        const bool projected = i > passed;
        float left = kNoValue;
        float done = kNoValue;
        float velocity = kNoValue;
        if (estimate != 0.0f) {
            done = track.Done(i);
            left = track.Left(i);
            largest = std::max({largest, std::fabs(done), std::fabs(left)});
            if (!projected) {
                velocity = days.Daily(i);
                largest = std::max(largest, std::fabs(velocity));
            }
            done = Shown(done);
            left = Shown(left);
            if (!projected)
                velocity = Shown(velocity);
        }
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(iteration.FormatWorkDay(i));
        series->SetData(0, left, projected);
        series->SetData(1, done, projected);
        series->SetData(2, velocity, projected);
        series->SetData(3, kBelowRange, false);
        AddSeries(std::move(series));
    }

    const float step = TrackStep(largest);
    SetRange(-10.0f * step, 10.0f * step, step);
    const int percent = SectorPercent(iteration, TrackChartWorkType);
    if (passed < 3) {
        SetExtrapolation(track.line, track.centre, percent, nullptr);
        return;
    }
    std::vector<float> spread;
    iteration.GetProjectedDailyDone(percent, spread);
    SetExtrapolation(track.line, track.centre, percent, &spread);
}

}  // namespace km
