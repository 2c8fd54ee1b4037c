#pragma once
// The three chart tabs of the iteration sheet: the track chart and the
// burn-down, each with its own work-type filter, and the
// three-dimensional burn-down.

#include "sheets/ChartPage.h"

namespace km {

class Iteration;
class ScopeGraph;
class ScopeGraph3;
class TrackGraph;

class IterationTrackPage : public ChartPage {
    Q_OBJECT
public:
    explicit IterationTrackPage(Iteration* iteration);
    TrackGraph* Graph() const { return graph_; }

protected:
    std::u16string ExportSheetName() const override;
    std::u16string ExportSubtitle() const override;

private:
    IterationTrackPage(Iteration* iteration, TrackGraph* graph);
    TrackGraph* graph_;
};

class IterationScopePage : public ChartPage {
    Q_OBJECT
public:
    explicit IterationScopePage(Iteration* iteration);
    ScopeGraph* Graph() const { return graph_; }

protected:
    std::u16string ExportSheetName() const override;
    std::u16string ExportSubtitle() const override;

private:
    IterationScopePage(Iteration* iteration, ScopeGraph* graph);
    ScopeGraph* graph_;
};

class IterationScope3Page : public ChartPage {
    Q_OBJECT
public:
    explicit IterationScope3Page(Iteration* iteration);
    ScopeGraph3* Graph() const { return graph_; }

protected:
    std::u16string ExportSheetName() const override;

private:
    IterationScope3Page(Iteration* iteration, ScopeGraph3* graph);
    ScopeGraph3* graph_;
};

}  // namespace km
