/*
 * Shows the project's scope chart with a percentage edit placed above it. Typing or stepping a
 * value from 0 to 100 writes it straight into the project's estimatedPercent and redraws the
 * graph. Text outside the range is ignored on that live path and rejected only by the data
 * exchange when the page saves. The arrows, on the buttons or the keyboard, step from the current
 * text, or from the stored value when the text is invalid. The exported subtitle repeats the same
 * percentage.
 */
#include "sheets/ProjectScopePage.h"

#include "charts/ProjectScopeGraph.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "sheets/DataExchange.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <cstdio>

namespace km {
namespace {

constexpr const char* kContext = "ProjectScopeChart";
constexpr int kMinPercent = 0;
constexpr int kMaxPercent = 100;

// The edit's text as a whole number; -1 for anything outside 0 to 100.
int ReadPercent(const QString& text) {
    // An empty edit reads as 0, so clearing the text moves the chart to 0 per cent.
    if (text.isEmpty())
        return 0;
    // Four or more characters are rejected before parsing, so "0100" gives -1 even though it would
    // read as 100.
    if (text.size() > 3)
        return -1;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= kMinPercent && value <= kMaxPercent ? value : -1;
}

}  // namespace

ProjectScopePage::ProjectScopePage(Project* project)
    : ProjectScopePage(project, new ProjectScopeGraph(project)) {}

// The graph is made first so that the base page and the refresh callback share it; the base gets
// the project's work types, or null when there is no project.
ProjectScopePage::ProjectScopePage(Project* project, ProjectScopeGraph* graph)
    : ChartPage(
          QString::fromStdU16String(Translator::Translate("ProjectScopePage", "Scope Chart")), kContext,
          graph, [graph] { graph->RefreshGraph(); }, project ? project->workTypes.get() : nullptr,
          &ProjectChartWorkType),
      project_(project),
      graph_(graph) {
    // Made a Qt child of the page, so it is deleted together with the page.
    graph->setParent(this);
    SortWorkTypeCombo();
}

void ProjectScopePage::OnInitDialog() {
    percent_ = new QLineEdit(this);
    percent_->setObjectName(QStringLiteral("edit1029"));
    // Digits only, and no clamping: a value out of range stays as typed
    // until the page is left, which names the range.
    percent_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), percent_));
    percent_->setMaximumWidth(60);
    percent_->installEventFilter(this);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    auto* label =
        new QLabel(QStringLiteral("Type here percentage of the whole project estimated in sprints:"), this);
    label->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(percent_);
    row->addWidget(up_);
    row->addWidget(down_);
    row->addStretch(1);
    connect(up_, &QToolButton::clicked, this, [this] { StepPercent(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepPercent(-1); });

    // The base builds its layout first; the percentage row is then inserted at index 0 of that box
    // layout, above the chart. If the layout is not a box layout, the row is never attached.
    ChartPage::OnInitDialog();
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertLayout(0, row);
    // The text is loaded before textChanged is connected, and LoadControls also blocks signals, so
    // filling the edit neither writes back to the project nor redraws.
    LoadControls();
    connect(percent_, &QLineEdit::textChanged, this, &ProjectScopePage::OnPercentChanged);
}

void ProjectScopePage::DoDataExchange(DataExchange& dx) {
    ChartPage::DoDataExchange(dx);
    // Before OnInitDialog there is no edit, so only the base's data is exchanged.
    if (!percent_)
        return;
    ExchangeInt(dx, percent_, percentValue_);
    // The 0 to 100 check runs only when saving, which is where an out-of-range value typed earlier
    // is finally refused.
    if (dx.Saving())
        ValidateMinMaxInt(dx, percentValue_, kMinPercent, kMaxPercent);
}

void ProjectScopePage::LoadControls() {
    ChartPage::LoadControls();
    if (!percent_)
        return;
    percentValue_ = project_->estimatedPercent;
    const QSignalBlocker block(percent_);
    percent_->setText(QString::number(percentValue_));
}

void ProjectScopePage::OnPercentChanged() {
    const int value = ReadPercent(percent_->text());
    // Invalid text such as "150" leaves the project's value and the chart at the last valid
    // percentage.
    if (value < 0)
        return;
    project_->estimatedPercent = value;
    graph_->RefreshGraph();
    update();
    graph_->update();
}

void ProjectScopePage::StepPercent(int delta) {
    int value = ReadPercent(percent_->text());
    // Example: text "150" with a stored 40 and delta +1 gives 41, and text "100" with +1 clamps to
    // 100.
    if (value < 0)
        value = project_->estimatedPercent;
    value = std::clamp(value + delta, kMinPercent, kMaxPercent);
    // setText emits textChanged, so a step reaches the project and the graph through
    // OnPercentChanged, just as typing does.
    percent_->setText(QString::number(value));
}

bool ProjectScopePage::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down on the edit are consumed here and step the value; every other key, and every
    // other watched object, goes to the base.
    if (watched == percent_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepPercent(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return ChartPage::eventFilter(watched, event);
}

std::u16string ProjectScopePage::ExportSheetName() const {
    return u"Project burn down";
}

std::u16string ProjectScopePage::ExportSubtitle() const {
    // The fixed text plus the digits of any int fits in the 96 bytes.
    char tail[96];
    std::snprintf(tail, sizeof tail, ",     percentage of the whole project estimated in sprints: %d%%",
                  project_->estimatedPercent);
    std::u16string text = WorkTypeSubtitle(u"Work Type: ");
    // The ASCII tail is widened character by character after the work-type part.
    for (const char* c = tail; *c; ++c)
        text.push_back(static_cast<char16_t>(*c));
    return text;
}

}  // namespace km
