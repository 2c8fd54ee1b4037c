#include "sheets/ChartPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "charts/control/CGraph.h"
#include "core/Translator.h"
#include "export/dialog/ExcelExportDlg.h"
#include "model/WorkTypeList.h"
#include "sheets/ExportSubtitles.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/WorkTypeCombo.h"

namespace km {

ChartPage::ChartPage(const QString& title, const char* context, CGraph* chart, std::function<void()> refresh,
                     WorkTypeList* workTypes, int* filter)
    : BasePage(title, nullptr),
      context_(context),
      chart_(chart),
      refresh_(std::move(refresh)),
      workTypes_(workTypes),
      filter_(filter) {}

ChartPage::~ChartPage() = default;

void ChartPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    auto* bottom = new QHBoxLayout;
    if (filter_ && workTypes_) {
        comboLabel_ =
            new QLabel(QString::fromStdU16String(Translator::Translate(context_, "Work Type:")), this);
        comboLabel_->setTextFormat(Qt::PlainText);
        combo_ = new QComboBox(this);
        bottom->addWidget(comboLabel_);
        bottom->addWidget(combo_);
    }
    hoverLine_ = new QLabel(this);
    hoverLine_->setTextFormat(Qt::PlainText);
    bottom->addWidget(hoverLine_, 1);
    print_ = new QPushButton(QString::fromStdU16String(Translator::Translate(context_, "Print Chart")), this);
    bottom->addWidget(print_);
    layout->addLayout(bottom);

    // The chart handles no mouse of its own: its moves reach the page's
    // handler in the page's coordinates.
    chart_->setMouseTracking(true);
    chart_->installEventFilter(this);
    setMouseTracking(true);
    connect(print_, &QPushButton::clicked, this, &ChartPage::OnPrintChart);

    BasePage::OnInitDialog();
    if (combo_) {
        FillCombo();
        connect(combo_, &QComboBox::activated, this, &ChartPage::OnWorkTypeChanged);
    }
}

void ChartPage::LoadControls() {
    Refresh();
}

void ChartPage::Refresh() {
    if (filter_)
        shownFilter_ = *filter_;
    refresh_();
    if (HasWindow())
        update();
    chart_->update();
}

void ChartPage::FillCombo() {
    // A chosen work type that is no longer listed (deleted, or no longer
    // tracked) gives way to all of them: the combo would otherwise show
    // its first entry while the chart stays filtered by a type it lacks.
    const auto listed = workTypes_->types.find(*filter_);
    if (listed == workTypes_->types.end() || !listed->second.trackable)
        *filter_ = WorkTypeList::kAllId;
    FillWorkTypeCombo(*workTypes_, *combo_, false, true, *filter_);
    if (!sortedCombo_)
        return;
    // Sorted after filling, so that the entry is chosen by its name as in
    // every other work-type list; the choice follows its text.
    const int chosen = combo_->currentIndex();
    const QString text = combo_->currentText();
    QStringList names;
    for (int i = 0; i < combo_->count(); ++i)
        names << combo_->itemText(i);
    names.sort(Qt::CaseInsensitive);
    combo_->clear();
    combo_->addItems(names);
    combo_->setCurrentIndex(chosen < 0 ? -1
                                       : combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void ChartPage::Export(Exporter& exporter) {
    ExcelExportDlg dialog(exporter, chart_, ExportSheetName(), ExportSubtitle());
    if (dialog.ChooseTargetFile())
        dialog.DoModal();
}

std::u16string ChartPage::WorkTypeSubtitle(const std::u16string& lead) const {
    if (!workTypes_ || !filter_)
        return lead;
    return lead + ChartWorkTypeName(*filter_, *workTypes_);
}

void ChartPage::OnWorkTypeChanged() {
    if (!combo_ || !filter_ || combo_->currentIndex() < 0)
        return;
    *filter_ = GetSelectedWorkType(*combo_, *workTypes_);
    Refresh();
}

void ChartPage::showEvent(QShowEvent* event) {
    BasePage::showEvent(event);
    if (!HasWindow() || !filter_)
        return;
    // The work types may have changed while the page was hidden (the
    // project's General page adds, renames and deletes them): the list is
    // made anew from them, keeping the chosen type where it is still there.
    if (combo_)
        FillCombo();
    if (*filter_ != shownFilter_)
        Refresh();
}

void ChartPage::OnChartMouseMove(int x, int y) {
    chart_->TrackMouse(x, y);
    if (hoverLine_)
        hoverLine_->setText(QString::fromStdU16String(chart_->GetHoverText()));
}

void ChartPage::OnPrintChart() {
    PrintSheetWindowImage(chart_, 10);
}

bool ChartPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chart_ && event->type() == QEvent::MouseMove) {
        const QPoint at = chart_->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
        OnChartMouseMove(at.x(), at.y());
    }
    return BasePage::eventFilter(watched, event);
}

void ChartPage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    OnChartMouseMove(at.x(), at.y());
    BasePage::mouseMoveEvent(event);
}

}  // namespace km
