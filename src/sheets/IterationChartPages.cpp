/*
 * Builds each chart tab around a graph that it creates for the iteration. The public constructor
 * makes the graph and hands it to a private one, so the same pointer reaches ChartPage, the
 * refresh callback and graph_. The work-type list is the one owned by the iteration's owner, or
 * null when there is no iteration or no owner. The pages also supply the sheet names and subtitles
 * used by exports.
 */
#include "sheets/IterationChartPages.h"

#include "charts/ScopeGraph.h"
#include "charts/ScopeGraph3.h"
#include "charts/TrackGraph.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"

namespace km {

namespace {

constexpr const char* kTrackContext = "IterationTrackChart";
constexpr const char* kScopeContext = "IterationScopeChart";

QString Tab(const char* context, const char* text) {
    return QString::fromStdU16String(Translator::Translate(context, text));
}

WorkTypeList* WorkTypesOf(Iteration* iteration) {
    return iteration && iteration->owner ? iteration->owner->workTypes.get() : nullptr;
}

}  // namespace

IterationTrackPage::IterationTrackPage(Iteration* iteration)
    : IterationTrackPage(iteration, new TrackGraph(iteration)) {}

IterationTrackPage::IterationTrackPage(Iteration* iteration, TrackGraph* graph)
    : ChartPage(
          Tab(kTrackContext, "Track Chart"), kTrackContext, graph, [graph] { graph->RefreshGraph(); },
          WorkTypesOf(iteration), &TrackChartWorkType),
      graph_(graph) {
    // Giving the graph this page as its Qt parent ties the graph's lifetime to the page; this can
    // only happen once the base constructor has run.
    graph->setParent(this);
}

IterationScopePage::IterationScopePage(Iteration* iteration)
    : IterationScopePage(iteration, new ScopeGraph(iteration)) {}

IterationScopePage::IterationScopePage(Iteration* iteration, ScopeGraph* graph)
    : ChartPage(
          Tab(kScopeContext, "Scope Chart"), kScopeContext, graph, [graph] { graph->RefreshGraph(); },
          WorkTypesOf(iteration), &ScopeChartWorkType),
      graph_(graph) {
    graph->setParent(this);
}

IterationScope3Page::IterationScope3Page(Iteration* iteration)
    : IterationScope3Page(iteration, new ScopeGraph3(iteration, WorkTypesOf(iteration))) {}

IterationScope3Page::IterationScope3Page(Iteration* iteration, ScopeGraph3* graph)
    : ChartPage(
          Tab(kScopeContext, "3D Burn Down"), kScopeContext, graph, [graph] { graph->RefreshGraph(); },
          WorkTypesOf(iteration), nullptr),
      graph_(graph) {
    graph->setParent(this);
}

std::u16string IterationTrackPage::ExportSheetName() const {
    return Translator::Translate(kTrackContext, "Track Chart");
}

std::u16string IterationTrackPage::ExportSubtitle() const {
    return WorkTypeSubtitle(Translator::Translate(kTrackContext, "Work Type: "));
}

// Unlike the track page, the scope and 3D pages return untranslated sheet names and subtitle
// prefixes.
std::u16string IterationScopePage::ExportSheetName() const {
    return u"Scope Chart";
}

std::u16string IterationScopePage::ExportSubtitle() const {
    return WorkTypeSubtitle(u"Work Type: ");
}

std::u16string IterationScope3Page::ExportSheetName() const {
    return u"3D Burn Down";
}

}  // namespace km
