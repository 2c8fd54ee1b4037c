/*
 * Fills an iteration's burn-down chart with one stacked bar per work day. Each bar holds the
 * changed scope C and the rest of the remaining work R, with zero sets for the extrapolation
 * sector and, in sprint mode, the initial estimation. RefreshGraph reads the day sums once and
 * works out R and C for each passed day. In sprint mode R is the remaining work of the initial
 * scope plus that of the changes; otherwise R is estimate minus done, and ScopeChangesByDay
 * supplies C. The axis range comes from the largest estimate, initial estimation or R, and the
 * extrapolation and sector width are then handed to the chart.
 */
#include "charts/ScopeGraph.h"

#include <algorithm>
#include <vector>

#include "charts/ChartScale.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

constexpr const char* kContext = "IterationScopeChart";

std::u16string Text(const char* text) {
    return Translator::Translate(kContext, text);
}

// The work still to do on days 1..P of one kind of task (index k = 0..P).
std::vector<float> RemainingByDay(const Iteration& iteration, int32_t workType, ScopeKind scope, int passed) {
    std::vector<float> done;
    std::vector<float> estimate;
    // Both vectors are indexed by day, so remaining[k] pairs the estimate and the work done on the
    // same day.
    iteration.GetDaySums(workType, scope, passed, done, estimate);
    std::vector<float> remaining(done.size());
    for (size_t k = 0; k < done.size(); ++k)
        remaining[k] = estimate[k] - done[k];
    return remaining;
}

// Iteration::GetScopeChangeOnDay of days 1..P in one pass over the tasks:
// each change request falls into the first work day on or after its date,
// and a day's stories are summed in the order the single-day query adds
// them. Change requests dated before the first work day fall into no day.
std::vector<float> ScopeChangesByDay(const Iteration& iteration, int32_t workType, int passed) {
    // Index 0 stays 0, so with P = 0 the result is just {0}.
    std::vector<float> total(static_cast<size_t>(passed) + 1, 0.0f);
    if (passed < 1)
        return total;
    std::vector<int64_t> dayNumber;
    // These are the calendar days of the passed work days; the lower_bound below needs them in
    // ascending order.
    for (int k = 1; k <= passed; ++k)
        dayNumber.push_back(CalendarDay(iteration.workDay[static_cast<size_t>(k - 1)]));
    const bool xp = iteration.IsXP();
    std::vector<float> story(total.size());
    std::vector<int> touched;
    for (const auto& s : iteration.stories) {
        touched.clear();
        for (const auto& task : s->tasks) {
            if (!task->change)
                continue;
            const int64_t changeDay = CalendarDay(task->changeDate);
            // Changes after day P are skipped as well, since they fall into no passed day.
            if (changeDay < dayNumber.front() || changeDay > dayNumber.back())
                continue;
            // Example: with passed days on calendar days 10, 11 and 14, a change on day 12 lands
            // at index 2, so it counts on work day 3, the 14th.
            const int day = static_cast<int>(std::lower_bound(dayNumber.begin(), dayNumber.end(), changeDay) -
                                             dayNumber.begin()) +
                            1;
            float value = 0.0f;
            // In XP mode a change counts its initial estimate for the work type less all the work
            // done on it up to that day; otherwise it counts its to-do on that day.
            if (xp) {
                const float initial = task->MatchesWorkType(workType) ? task->estimation : 0.0f;
                value = initial - task->GetDoneSum(ScopeAll, workType, day);
            } else {
                value = task->GetToDoAt(day, workType);
            }
            // The first change of a story on a given day clears that day's slot, so the previous
            // story's subtotal is not carried over; touched records which days to add.
            if (std::find(touched.begin(), touched.end(), day) == touched.end()) {
                touched.push_back(day);
                story[static_cast<size_t>(day)] = 0.0f;
            }
            story[static_cast<size_t>(day)] += value;
        }
        // Each day this story touched adds its finished subtotal to the iteration's total.
        for (int day : touched)
            total[static_cast<size_t>(day)] += story[static_cast<size_t>(day)];
    }
    return total;
}

// Sums each story's initial estimate for the work type; an iteration with no stories gives 0.
float InitialEstimation(const Iteration& iteration, int32_t workType) {
    float sum = 0.0f;
    for (const auto& story : iteration.stories)
        sum += story->GetInitialEstimate(workType);
    return sum;
}

}  // namespace

ScopeGraph::ScopeGraph(Iteration* iteration, QWidget* parent)
    : CGraph(GraphTypeStackedBar, parent), iteration_(iteration) {}

ScopeGraph::~ScopeGraph() = default;

void ScopeGraph::RefreshGraph() {
    const Iteration& iteration = *iteration_;
    // Sprint mode needs an owner that is not XP; without an owner the chart takes the other path
    // and has empty units.
    const bool sprint = iteration.owner && !iteration.owner->IsXP();
    const std::u16string units = iteration.owner ? iteration.owner->GetUnitsName() : std::u16string();
    RemoveAllData();
    SetTitle(Utf8ToWide(iteration.GetName()) + u": " +
             FormatTranslatedMessage(kContext, "left To Do (%1%)", units));
    SetLabelAngle(0);
    SetXAxisTitle(Text("Work Days"));
    SetYAxisTitle(units);
    AddColor(0, QColor(255, 255, 0));
    AddColor(1, QColor(255, 102, 0));
    AddColor(2, QColor(255, 255, 255));
    SetHighlightColor(QColor(0, 255, 0));
    SetLegend(0, Text("Scope of changes"), 0);
    SetLegend(1, Text("Overall scope"), 0);
    SetLegend(2, Text("95% extrapolation sector"), 0);
    if (sprint)
        SetLegend(3, Text("Initial Estimation"), 1);

    // Sprint mode adds a fourth data set for the initial-estimation legend.
    const int dataSets = sprint ? 4 : 3;
    const int passed = iteration.GetPassedDayCount();
    // With no passed day, a single all-zero bar stands in for the chart.
    if (passed < 1) {
        auto series = std::make_unique<CGraphSeries>();
        for (int k = 0; k < dataSets; ++k)
            series->SetData(k, 0.0f);
        AddSeries(std::move(series));
        // Nothing to forecast from: an earlier forecast must not stay
        // drawn over the empty chart.
        SetExtrapolation({}, {}, 0, nullptr);
        SetReferenceValue(0.0f);
        return;
    }

    const int32_t workType = ScopeChartWorkType;
    std::vector<float> done;
    std::vector<float> estimate;
    // Sums over all tasks: estimate[1..P] feeds the scale, and done is reused for R outside sprint
    // mode.
    iteration.GetDaySums(workType, ScopeAll, passed, done, estimate);
    float largestEstimate = 0.0f;
    for (int k = 1; k <= passed; ++k)
        largestEstimate = std::max(largestEstimate, estimate[static_cast<size_t>(k)]);
    const float initial = InitialEstimation(iteration, workType);
    // Taking the larger of the two keeps the initial-estimation reference value inside the axis
    // range.
    const float scale = std::max(largestEstimate, initial);

    // C(i) and R(i) of the passed days.
    std::vector<float> changes;
    std::vector<float> remaining(static_cast<size_t>(passed) + 1, 0.0f);
    if (sprint) {
        changes = RemainingByDay(iteration, workType, ScopeChanges, passed);
        const std::vector<float> initialScope = RemainingByDay(iteration, workType, ScopeInitial, passed);
        // Example: 30 left of the initial scope and 5 left of the changes give R = 35, with C = 5
        // as part of the bar.
        for (int k = 1; k <= passed; ++k)
            remaining[static_cast<size_t>(k)] =
                initialScope[static_cast<size_t>(k)] + changes[static_cast<size_t>(k)];
    } else {
        changes = ScopeChangesByDay(iteration, workType, passed);
        for (int k = 1; k <= passed; ++k)
            remaining[static_cast<size_t>(k)] =
                estimate[static_cast<size_t>(k)] - done[static_cast<size_t>(k)];
    }

    float largestRemaining = 0.0f;
    // Bars cover every work day; days after P get zeros, so the axis spans the whole iteration.
    for (int i = 1; i <= iteration.GetWorkDayCount(); ++i) {
        const float c = i <= passed ? changes[static_cast<size_t>(i)] : 0.0f;
        const float r = i <= passed ? remaining[static_cast<size_t>(i)] : 0.0f;
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(iteration.FormatWorkDay(i));
        series->SetData(0, c);
        // The two stacked sets add up to R.
        series->SetData(1, r - c);
        series->SetData(2, 0.0f);
        if (sprint)
            series->SetData(3, 0.0f);
        AddSeries(std::move(series));
        largestRemaining = std::max(largestRemaining, r);
    }

    std::vector<float> line;
    std::vector<float> centre;
    // An all-zero chart leaves the range as it is and passes empty extrapolation vectors.
    if (scale != 0.0f || largestRemaining != 0.0f) {
        // Example: a largest value of 42 gives a step of 5, so the axis runs from 0 to 50 in steps
        // of 5.
        const float step = TenTickStep(std::max(scale, largestRemaining));
        SetRange(0.0f, 10.0f * step, step);
        iteration.GetExtrapolatedRemaining(workType, line, centre);
    }
    // Called even with empty vectors, so any earlier extrapolation is replaced; the sector width
    // is 0 before the third passed day.
    SetExtrapolation(line, centre, SectorPercent(iteration, workType), nullptr);
    if (sprint)
        SetReferenceValue(initial);
}

}  // namespace km
