#pragma once
// The grid window: a scroll area whose viewport paints the cells of its
// GridStore with QPainter, fixed rows and columns staying in place while
// the scroll bars move the rest one row or column at a time.
//
// Selection by mouse and keyboard, in-place editing, the clipboard, drag
// and drop, sorting and printing build on the virtual operations below.

#include "grid/control/GridStore.h"

#include <QAbstractScrollArea>

class QPainter;

namespace km {

class CGridCtrl : public QAbstractScrollArea, public GridStore {
    Q_OBJECT
public:
    explicit CGridCtrl(QWidget* parent = nullptr, std::shared_ptr<const TextMeasurer> measurer = nullptr);
    ~CGridCtrl() override;

    // ---- Window side of the store
    bool HasWindow() const override { return true; }
    bool RedrawCell(int row, int col) override;
    bool InvalidateCellRect(int row, int col) override;
    void Refresh() override;
    void ResetScrollBars() override;
    GridRect GetClientRect() const override;
    void SetScrollPosition(int bar, int position) override;
    void SetArrowCursor() override;

    // ---- Painting
    virtual void OnDraw(QPainter& painter, const QRect& clip);
    void PaintBackground(QPainter& painter, const QRect& clip);

    // ---- Scrolling: one request of a scroll bar (SB_LINERIGHT, SB_PAGEUP, ...).
    void OnHScroll(int code);
    void OnVScroll(int code);
    void EnsureVisible(int row, int col);
    void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.row, cell.col); }
    // Brings the last column of the first row into view (the latest day).
    void ScrollToLastColumn();

    // ---- Themed border
    bool SetupThemedBorder();
    void EnableThemedBorder(bool on = true);
    // Border widths (left, top, right, bottom) around the client area.
    GridRect GetBorderWidths() const { return border_; }

    // ---- Hooks for selection, editing, sorting and printing
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    virtual void OnEditCell(int row, int col, QPoint point, unsigned character);
    virtual void OnEndEditCell(int row, int col, const std::u16string& text);
    virtual bool ValidateEdit(int row, int col, const std::u16string& text);
    virtual void EndEditing();
    // Hides the title tip before scrolling and editing.
    virtual void HideTitleTip() {}
    void ResetSortAndSelection();

signals:
    // A notification to the parent (NM_CLICK, LVN_ITEMCHANGED, ...).
    void gridNotify(int code, int row, int col);

protected:
    long NotifyParent(int row, int col, int code) override;
    void HideScrollBar(int bar) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void OnScroll(int bar, int code);
    int LineStep(int bar, bool forward) const;
    void InvalidateScrolled(int bar);
    void ApplyScrollBars();
    void SetQtBarValue(int bar, int value);
    void ScrollBarAction(int bar, int action);
    void ApplyBorder();

    GridRect border_;
    bool inReset_ = false;
    bool fullUpdatePending_ = false;
    int pendingCellUpdates_ = 0;
    bool inAction_ = false;
};

}  // namespace km
