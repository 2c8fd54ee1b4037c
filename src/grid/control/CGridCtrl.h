#pragma once
// The grid window: a scroll area whose viewport paints the cells of its
// GridStore with QPainter, fixed rows and columns staying in place while
// the scroll bars move the rest one row or column at a time.
//
// Selection by mouse and keyboard, in-place editing, the clipboard, drag
// and drop, sorting and printing build on the virtual operations below.

#include "grid/control/GridStore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRect>

#include <memory>

class QDateTime;
class QFont;
class QMimeData;
class QPainter;
class QPixmap;
class QPrinter;

namespace km {
class CGridDropTarget;
class CTitleTip;
}  // namespace km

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

    // ---- Selection by mouse and keyboard
    enum MouseMode {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_OVER_ROW_DIVIDE = 6,
        MOUSE_SIZING_ROW = 7,
        MOUSE_OVER_COL_DIVIDE = 8,
        MOUSE_SIZING_COL = 9,
        MOUSE_PREPARE_EDIT = 10,
        MOUSE_PREPARE_DRAG = 11,
        MOUSE_DRAGGING = 12,
    };
    static constexpr int kAutoScrollInterval = 25;
    static constexpr int kResizeCaptureRange = 3;

    int GetMouseMode() const { return mouseMode_; }
    void SetMouseMode(int mode) { mouseMode_ = mode; }
    void SelectWholeGrid();
    void SelectColumnSpan(const CCellID& cell, bool force = false, bool select = true);
    void SelectRowSpan(const CCellID& cell, bool force = false, bool select = true);
    void SelectBlock(const CCellID& cell, bool force = false, bool select = true);
    virtual void OnSelecting(const CCellID& cell);
    bool MouseOverRowDivider(QPoint point) const;
    bool MouseOverColumnDivider(QPoint point) const;
    // The grid's answer to one key press (key codes of GridKeys.h); false
    // when the key is left to the default handling.
    bool OnKeyDown(unsigned key, bool shift, bool ctrl);
    // A typed character: opens the editor on the focus cell.
    void OnChar(unsigned character, bool ctrl);
    // Selection reset of the program's grids: after it nothing can be
    // selected, while focus and editing still work.
    void ClearSelection();

    // ---- Hooks for selection, editing, sorting and printing
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    virtual void OnEditCell(int row, int col, QPoint point, unsigned character);
    virtual void OnEndEditCell(int row, int col, const std::u16string& text);
    virtual bool ValidateEdit(int row, int col, const std::u16string& text);
    virtual void EndEditing();
    // Hides the title tip before scrolling and editing.
    virtual void HideTitleTip();
    void ResetSortAndSelection();
    CTitleTip* GetTitleTip() const { return titleTip_.get(); }

    // ---- In-place editors (called by the cells and by the editors)
    QWidget* CreateInPlaceEdit(int row, int col, const GridRect& rect, uint32_t style, unsigned id,
                               const std::u16string& text, unsigned character) override;
    void SendCharToEditor(QWidget* editor, unsigned character) override;
    void EndInPlaceEdit(QWidget* editor) override;
    // The end-of-edit notification of an editor: takes the text and goes on
    // to the next cell when the edit ended with Tab, a page or arrow key.
    // `shift` is the Shift state when that key was pressed (Shift+Tab goes back).
    void OnInPlaceEditEnd(int row, int col, const std::u16string& text, unsigned lastKey, bool shift = false);

    // ---- Clipboard and drag and drop (Unicode text, tabs and CR LF)
    virtual QMimeData* CopyTextFromGrid();
    virtual bool PasteTextToGrid(int row, int col, const QMimeData* data, bool select = true);
    void ReplaceCellText(int row, int col, const std::u16string& text);
    virtual void ClearSelectedCells();
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    bool CanEditCopy() const;
    bool CanEditPaste() const;
    virtual void StartDrag();
    // The focus cell drawn at its size; `hotSpot` gets its width and height.
    QPixmap MakeDragImage(QPoint& hotSpot);
    // Key state bit 8 is Ctrl; the result is a Qt drop action (0 for none).
    virtual int HandleDragEnter(const QMimeData* data, unsigned keyState, QPoint point);
    virtual int HandleDragOver(const QMimeData* data, unsigned keyState, QPoint point);
    virtual void HandleDragLeave();
    virtual bool HandleDrop(const QMimeData* data, int effect, QPoint point);
    CGridDropTarget* GetDropTarget() const { return dropTarget_.get(); }

    // ---- Sorting
    bool SortItemsByColumn(int col, bool ascending);
    bool SortItems(GridCompareFunc compare, int col, bool ascending);
    static int CompareCellText(const CGridCellBase* a, const CGridCellBase* b, intptr_t param);
    static int CompareCellNumbers(const CGridCellBase* a, const CGridCellBase* b, intptr_t param);
    static int CompareCurrencyText(const CGridCellBase* a, const CGridCellBase* b, intptr_t param);
    static int ComparePercentText(const CGridCellBase* a, const CGridCellBase* b, intptr_t param);
    static bool IsNumericText(const std::u16string& text);

    // ---- Printing: OnBeginPrinting once, OnPrint per page, OnEndPrinting.
    struct PrintInfo {
        int currentPage = 1;
        int maxPage = 1;
        QRect drawRect;
    };
    virtual void OnBeginPrinting(QPainter* dc, PrintInfo* info);
    virtual void OnPrint(QPainter* dc, PrintInfo* info);
    virtual void OnEndPrinting(QPainter* dc, PrintInfo* info);
    virtual void PrintPageHeader(QPainter* dc, PrintInfo* info);
    virtual void PrintFooter(QPainter* dc, PrintInfo* info);
    virtual void PrintHeaderRows(QPainter* dc, PrintInfo* info, int firstCol);
    virtual void PrintHeaderRowCells(int firstCol, int endCol, int row, GridRect& rect, QPainter* dc,
                                     bool& first);
    virtual void PrintLabelColumns(QPainter* dc, PrintInfo* info);
    static std::u16string FormatPageText(int page, int pages);
    // Prints pages 1 to the page count to `printer` (what a host does).
    bool PrintTo(QPrinter& printer);
    int GetPageCount() const { return pageCount_; }
    int GetPagesAcross() const { return pagesAcross_; }

signals:
    // A notification to the parent (NM_CLICK, LVN_ITEMCHANGED, ...).
    void gridNotify(int code, int row, int col);
    // Posted to the owner after every left click on a cell.
    void gridCommand();
    // A cell's text changed by the user: typed into its editor, or an edit,
    // paste, cut or drop committed (or refused and put back).
    void cellEdited(int row, int col);

protected:
    long NotifyParent(int row, int col, int code) override;
    void HideScrollBar(int bar) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The date and time printed in the footer.
    virtual QDateTime GetPrintTime() const;

    virtual void OnLButtonDown(QPoint point, bool shift, bool ctrl);
    virtual void OnMouseMove(QPoint point, bool leftDown, bool rightDown);
    virtual void OnLButtonUp(QPoint point);
    virtual void OnLButtonDblClk(QPoint point);
    virtual void OnRButtonUp(QPoint point);
    void OnAutoScrollTimer();
    // Forgets the press that is being handled, so that it neither selects
    // nor starts a drag (a link cell that navigates away).
    void ForgetLeftButtonDown() {
        leftButtonDown_ = false;
        mouseMode_ = MOUSE_NOTHING;
    }

private:
    void QuickSort(GridCompareFunc compare, int col, bool ascending, int low, int high);
    void ShowTitleTip(const CCellID& cell);
    void DrawResizeLine(int position, bool vertical);
    bool LeftDownOnColumnDivider(QPoint point);
    bool LeftDownOnRowDivider(QPoint point);
    void SetPrintOrigin(QPainter* dc, int x, int y);
    void CommitCellText(int row, int col, const std::u16string& old, const std::u16string& text);
    void PrintBodyCells(QPainter* dc, int firstCol, int endCol, bool clipToPageWidth, bool lineAboveFirstRow);

    void OnScroll(int bar, int code);
    int LineStep(int bar, bool forward) const;
    void ApplyScrollBars();
    void SetQtBarValue(int bar, int value);
    void ScrollBarAction(int bar, int action);
    void ApplyBorder();

    GridRect border_;
    bool inReset_ = false;
    bool fullUpdatePending_ = false;
    int pendingCellUpdates_ = 0;

    // Mouse and keyboard
    int mouseMode_ = MOUSE_NOTHING;
    bool leftButtonDown_ = false;
    CCellID leftClickDownCell_;
    QPoint leftClickDownPoint_;
    QPoint lastMousePoint_;
    QBasicTimer autoScroll_;
    int resizeLine_ = -1;  // position of the inverted sizing line, -1 none
    bool resizeLineVertical_ = true;
    std::unique_ptr<CTitleTip> titleTip_;

    // Drag and drop
    std::unique_ptr<CGridDropTarget> dropTarget_;
    CCellID lastDragOver_;

    // Printing
    QFont* printerFont_ = nullptr;
    int charWidth_ = 0, charHeight_ = 0;
    QSize paperSize_, logicalPageSize_;
    int pageHeight_ = 0, pageWidth_ = 0;
    int pageCount_ = 0, pagesAcross_ = 1;
    int printRow_ = 0, printCol_ = 0;
    QPoint printOrigin_;
};

}  // namespace km
