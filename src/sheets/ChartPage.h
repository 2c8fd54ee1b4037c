#pragma once
// What every chart page shares: the chart filling the page, the line below
// it that names the item under the mouse, the Print Chart button and, where
// the chart has one, the work-type combo that writes the chart's
// process-wide filter. The chart is refreshed when the page is built, after
// an apply of the sheet and on every change of the work type; the combo
// lists the project's work types anew each time the page is shown.

#include <QPointer>

#include <cstdint>
#include <functional>

#include "sheets/BasePage.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace km {

class CGraph;
class WorkTypeList;

class ChartPage : public BasePage {
    Q_OBJECT
public:
    // The chart is made by the derived page with this page as its parent;
    // refresh refills it from the model. filter is the chart's work-type
    // filter (null for a chart without one) and context the translation
    // context of the page's texts.
    ChartPage(const QString& title, const char* context, CGraph* chart, std::function<void()> refresh,
              WorkTypeList* workTypes, int* filter);
    ~ChartPage() override;

    void LoadControls() override;
    bool CanExport() const override { return true; }
    // The chart into a spreadsheet, under the page's sheet name and subtitle.
    void Export(Exporter& exporter) override;

    CGraph* Chart() const { return chart_; }
    QLabel* HoverLine() const { return hoverLine_; }
    QComboBox* WorkTypeCombo() const { return combo_; }
    QPushButton* PrintButton() const { return print_; }

    // The mouse at (x, y) of the page: the chart finds the item there and
    // the hover line names it.
    void OnChartMouseMove(int x, int y);
    // Prints the chart's image at a 10 per cent margin.
    void OnPrintChart();
    // The combo's choice becomes the filter of every chart of its kind.
    void OnWorkTypeChanged();

protected:
    virtual std::u16string ExportSheetName() const = 0;
    virtual std::u16string ExportSubtitle() const { return {}; }
    // "Work Type: " and the name of the chart's filter ("----ALL----" for all).
    std::u16string WorkTypeSubtitle(const std::u16string& lead) const;

    void OnInitDialog() override;
    // The work-type list in alphabetical order rather than in id order.
    void SortWorkTypeCombo() { sortedCombo_ = true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    void FillCombo();

    const char* context_;
    CGraph* chart_;
    std::function<void()> refresh_;
    WorkTypeList* workTypes_;
    int* filter_;
    // The filter the chart was last refreshed with: a page shown again
    // after another document's page changed the filter catches up.
    int shownFilter_ = -1;
    QLabel* hoverLine_ = nullptr;
    QComboBox* combo_ = nullptr;
    bool sortedCombo_ = false;
    QLabel* comboLabel_ = nullptr;
    QPushButton* print_ = nullptr;
};

}  // namespace km
