#pragma once
// The project's Scope Chart tab: the burn-down of the whole project with
// its forecast, for the share of the project that is estimated in sprints.
// That share applies to the chart at once and is never saved nor undone.

#include "sheets/ChartPage.h"

class QLineEdit;
class QToolButton;

namespace km {

class Project;
class ProjectScopeGraph;

class ProjectScopePage : public ChartPage {
    Q_OBJECT
public:
    explicit ProjectScopePage(Project* project);

    void LoadControls() override;

    ProjectScopeGraph* Graph() const { return graph_; }
    QLineEdit* PercentEdit() const { return percent_; }
    QToolButton* UpButton() const { return up_; }

    // The text of the percentage changed (typed or stepped).
    void OnPercentChanged();
    // One step of the arrows, within 0 to 100.
    void StepPercent(int delta);

protected:
    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    std::u16string ExportSheetName() const override;
    std::u16string ExportSubtitle() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProjectScopePage(Project* project, ProjectScopeGraph* graph);

    Project* project_;
    ProjectScopeGraph* graph_;
    int percentValue_ = 100;
    QLineEdit* percent_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

}  // namespace km
