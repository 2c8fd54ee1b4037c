/*
 * Fills a three-dimensional row-bar chart with one row per work day and one bar per work type, in
 * the order the iteration ranks the types by remaining share. Each type's done and estimate sums
 * are read once. A passed day's bar is the work left that day as a percent of the type's estimate
 * at the track date; later days stay at zero. The extrapolated remaining work of each type goes
 * into the extrapolation matrix as fractions of that same estimate, one column per later work day.
 */
#include "charts/ScopeGraph3.h"

#include <algorithm>
#include <vector>

#include "charts/WorkTypeChartColors.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/WorkTypeList.h"

namespace km {

namespace {

constexpr const char* kContext = "IterationScopeChart";

// The entry at index passed is read as the estimate at the track date, so GetDaySums must fill at
// least passed + 1 entries.
struct WorkTypeDays {
    int32_t id = -1;
    float estimateAtTrackDate = 0.0f;  // E
    std::vector<float> done;           // index k = 0..P
    std::vector<float> estimate;
};

}  // namespace

ScopeGraph3::ScopeGraph3(Iteration* iteration, WorkTypeList* workTypes, QWidget* parent)
    : CGraph(GraphType3DRowBar, parent), iteration_(iteration), workTypes_(workTypes) {}

ScopeGraph3::~ScopeGraph3() = default;

void ScopeGraph3::RefreshGraph() {
    const Iteration& iteration = *iteration_;
    RemoveAllData();
    GetExtrapolationData().Clear();
    SetTitle(Utf8ToWide(iteration.GetName()) + u": " + Translator::Translate(kContext, "3D Burn Down"));
    SetLabelAngle(0);
    SetXAxisTitle(Translator::Translate(kContext, "Work Days"));
    SetYAxisTitle(Translator::Translate(kContext, "Percentage"));
    SetHighlightColor(QColor(255, 0, 0));

    const int passed = iteration.GetPassedDayCount();
    const int workDays = iteration.GetWorkDayCount();
    std::vector<int32_t> ids;
    iteration.GetWorkTypesByRemainingShare(ids);
    // Each work type's sums of every passed day, read once for the whole
    // refresh.
    std::vector<WorkTypeDays> types;
    for (int32_t id : ids) {
        WorkTypeDays type;
        type.id = id;
        iteration.GetDaySums(id, ScopeAll, passed, type.done, type.estimate);
        // This value is the base of every percentage and extrapolated share of this type.
        type.estimateAtTrackDate = type.estimate[static_cast<size_t>(passed)];
        types.push_back(std::move(type));
    }

    // Data set j of every series is work type j, so legend and colour entries use the same j.
    if (workDays > 0) {
        for (size_t j = 0; j < types.size(); ++j) {
            WorkType workType;
            workTypes_->GetById(types[j].id, workType);
            SetLegend(static_cast<int>(j), Utf8ToWide(workType.name), 0);
            // The colour is keyed by work type id, so a type keeps its colour whatever its rank.
            AddColor(static_cast<int>(j), WorkTypeChartColor(types[j].id));
        }
    }
    for (int i = 1; i <= workDays; ++i) {
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(iteration.FormatWorkDay(i));
        for (size_t j = 0; j < types.size(); ++j) {
            const WorkTypeDays& type = types[j];
            float value = 0.0f;
            // A type without an estimate at the track date gets 0 instead of a division by zero,
            // and so do days not yet passed. For example, estimate 40 and 30 estimated against 10
            // done on day 2 give (30 − 10) × 100 / 40 = 50.
            if (type.estimateAtTrackDate != 0.0f && i <= passed) {
                const auto k = static_cast<size_t>(i);
                value = (type.estimate[k] - type.done[k]) * 100.0f / type.estimateAtTrackDate;
            }
            series->SetData(static_cast<int>(j), value);
        }
        AddSeries(std::move(series));
    }

    ExtrapolationData& matrix = GetExtrapolationData();
    // When passed reaches or exceeds the work days, the matrix has no columns.
    matrix.SetSize(types.size(), static_cast<size_t>(std::max(0, workDays - passed)));
    for (size_t j = 0; j < types.size(); ++j) {
        const float estimate = types[j].estimateAtTrackDate;
        // Rows of types without an estimate are left as SetSize leaves them.
        if (estimate == 0.0f)
            continue;
        std::vector<float> line;
        std::vector<float> later;
        iteration.GetExtrapolatedRemaining(types[j].id, line, later);
        // Values past the matrix width are dropped. Cells hold fractions, not percents: 12 left of
        // an estimate of 40 gives 0.3.
        for (size_t c = 0; c < later.size() && c < matrix.ColumnCount(); ++c)
            matrix.Cell(j, c) = later[c] / estimate;
    }
}

}  // namespace km
