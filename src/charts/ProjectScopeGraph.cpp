#include "charts/ProjectScopeGraph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/ChartScale.h"
#include "core/Dates.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

constexpr const char* kContext = "ProjectScopeChart";
// The columns never step further than this many days, so that the last
// column's date stays a calendar date however slow the pace (about 8000
// years for the whole chart).
constexpr int64_t kLongestColumn = 75000;

std::u16string Text(const char* text) {
    return Translator::Translate(kContext, text);
}

// One counted iteration's remaining work by work day, read once: a window
// of calendar days then takes the largest over the work days inside it,
// as Iteration::GetMaxRemaining does day by day.
class RemainingWindow {
public:
    RemainingWindow(const Iteration& iteration, int32_t workType) {
        passed_ = PassedDays(iteration);
        for (Date date : iteration.workDay)
            dayNumber_.push_back(CalendarDay(date));
        if (passed_ == 0)
            return;
        std::vector<float> done;
        std::vector<float> estimate;
        iteration.GetDaySums(workType, ScopeAll, passed_, done, estimate);
        remaining_.resize(done.size());
        for (size_t k = 0; k < done.size(); ++k)
            remaining_[k] = estimate[k] - done[k];
    }

    // The largest of 0 and the remaining work of each work day among the
    // dayCount calendar days from firstDay; a day after the track date
    // counts with the figures of the track date.
    float Largest(int64_t firstDay, int64_t dayCount) const {
        if (passed_ == 0)
            return 0.0f;
        const auto from = std::lower_bound(dayNumber_.begin(), dayNumber_.end(), firstDay);
        const auto to = std::lower_bound(from, dayNumber_.end(), firstDay + dayCount);
        float best = 0.0f;
        const int first = static_cast<int>(from - dayNumber_.begin()) + 1;
        const int last = static_cast<int>(to - dayNumber_.begin());
        for (int k = first; k <= std::min(last, passed_); ++k)
            best = std::max(best, remaining_[static_cast<size_t>(k)]);
        if (last >= first && last > passed_)
            best = std::max(best, remaining_[static_cast<size_t>(passed_)]);
        return best;
    }

private:
    int passed_ = 0;
    std::vector<int64_t> dayNumber_;  // of each work day, ascending
    std::vector<float> remaining_;    // index k = 0..P
};

// The smallest whole number of days n >= 1 with 40 * n >= days, settled by
// that very comparison.
int64_t ColumnLength(float days) {
    if (!(days > static_cast<float>(ProjectScopeGraph::kColumns)))
        return 1;
    const double estimate = std::ceil(static_cast<double>(days) / ProjectScopeGraph::kColumns);
    if (!(estimate < static_cast<double>(kLongestColumn)))
        return kLongestColumn;
    auto n = static_cast<int64_t>(estimate);
    while (n > 1 && static_cast<float>(ProjectScopeGraph::kColumns * (n - 1)) >= days)
        --n;
    while (static_cast<float>(ProjectScopeGraph::kColumns * n) < days)
        ++n;
    return n;
}

}  // namespace

ProjectScopeGraph::ProjectScopeGraph(Project* project, QWidget* parent)
    : CGraph(GraphTypeStackedBar, parent), project_(project) {}

ProjectScopeGraph::~ProjectScopeGraph() = default;

void ProjectScopeGraph::RefreshGraph() {
    const Project& project = *project_;
    const std::u16string units = project.GetUnitsName();
    RemoveAllData();
    SetTitle(Utf8ToWide(project.name) + u": " + Text("Project burn down with forecast"));
    SetLabelAngle(0);
    SetXAxisTitle(Text("Work Days"));
    SetYAxisTitle(units);
    AddColor(0, QColor(255, 255, 0));
    AddColor(1, QColor(255, 102, 0));
    SetHighlightColor(QColor(0, 255, 0));
    SetLegend(0, Text("Estimation of left scope and forecast"), 0);
    SetLegend(1, Text("Scope done during passed sprints"), 0);

    const Date start = project.GetStartDate();
    bool anyWorkDay = false;
    for (const auto& iteration : project.iterations)
        anyWorkDay = anyWorkDay || (!Project::IsProductBacklog(*iteration) && !iteration->workDay.empty());
    if (!anyWorkDay)
        return;
    const Date end = project.GetLastTrackedDay();
    const int32_t workType = ProjectChartWorkType;
    const float left = project.GetTotalRemaining(workType);
    const int percent = project.estimatedPercent;
    if (percent == 0)
        return;
    const auto span =
        static_cast<int64_t>((static_cast<double>(end) - static_cast<double>(start)) / kSecondsPerDay + 0.5) +
        1;
    const float done = project.GetTotalDone(workType);
    const float whole = (done + left) * 100.0f / static_cast<float>(percent);
    const float stillLeft = whole - done;
    const float pace = done / static_cast<float>(span);
    if (pace == 0.0f)
        return;
    const int64_t length = ColumnLength(whole / pace);

    std::vector<RemainingWindow> windows;
    for (const auto& iteration : project.iterations) {
        if (!Project::IsProductBacklog(*iteration))
            windows.emplace_back(*iteration, workType);
    }
    const int64_t firstDay = CalendarDay(start);
    float largest = 0.0f;
    for (int j = 0; j < kColumns; ++j) {
        const int64_t offset = j * length;
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(FormatShortDate(AddDays(start, offset), "%b %d"));
        float sprints = 0.0f;
        float forecast = 0.0f;
        if (offset <= span) {
            for (const RemainingWindow& window : windows)
                sprints += window.Largest(firstDay + offset, length);
        } else {
            forecast = stillLeft - static_cast<float>(offset - span) * pace;
        }
        series->SetData(1, sprints);
        series->SetData(0, forecast);
        AddSeries(std::move(series));
        largest = std::max({largest, sprints, forecast});
    }
    const float step = TenTickStep(largest);
    SetRange(0.0f, 10.0f * step, step);
}

}  // namespace km
