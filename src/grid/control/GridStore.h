#pragma once
// The grid's content without a window: the rectangle of cells with its
// fixed rows and columns, the four default cells, row heights and column
// widths, cell states, focus and selection, the sort column and the scroll
// positions with the geometry derived from them. CGridCtrl adds the window
// (painting, scroll bars, input); everything here is testable alone.

#include "grid/control/CGridDefaultCell.h"
#include "grid/control/GridTypes.h"
#include "grid/control/LogFont.h"
#include "grid/control/SizeList.h"
#include "grid/control/SystemColors.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace km {

class CGridCellBase;
class TextMeasurer;

// Compares two cells for sorting; `param` is (row << 16) | column.
using GridCompareFunc = int (*)(const CGridCellBase* a, const CGridCellBase* b, intptr_t param);
// The parent's answer to a notification (a negative answer vetoes edits).
using GridNotifyHandler = std::function<long(int code, int row, int col)>;

class GridStore {
public:
    static constexpr int kMaxAutoColumnWidth = 450;

    explicit GridStore(std::shared_ptr<const TextMeasurer> measurer = nullptr);
    virtual ~GridStore();
    GridStore(const GridStore&) = delete;
    GridStore& operator=(const GridStore&) = delete;

    // ---- Counts and structure
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return cols_; }
    int GetFixedRowCount() const { return fixedRows_; }
    int GetFixedColumnCount() const { return fixedCols_; }
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int fixedRows);
    bool SetFixedColumnCount(int fixedCols);
    int InsertRow();
    bool DeleteRow(int row);
    void DeleteAllItems();
    bool IsValid(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    bool IsValid(const CCellID& id) const { return IsValid(id.row, id.col); }

    // ---- Cells
    CGridCellBase* GetCell(int row, int col) const;
    CGridDefaultCell* GetDefaultCell(bool fixedRow, bool fixedCol) const;
    virtual CGridCellBase* CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);
    // Stores `cell` (which the grid then owns); the old cell is not deleted.
    bool SetCell(int row, int col, CGridCellBase* cell);
    // Replaces the cell by one of `cls`, copying the old cell's contents.
    bool SetCellType(int row, int col, const GridCellClass* cls);
    // The class of the cells made from now on.
    bool SetDefaultCellType(const GridCellClass* cls);

    // ---- Item accessors
    // Right-aligned (values) and centred texts; both mark the cell modified
    // and redraw it when visible.
    bool SetItemText(int row, int col, std::u16string_view text);
    bool SetItemTextFlagged(int row, int col, std::u16string_view text);
    // Left as it is aligned; no redraw (editing, paste, labels).
    bool SetItemTextPlain(int row, int col, std::u16string_view text);
    std::u16string GetItemText(int row, int col) const;
    // The state becomes exactly `state`, with the editable bit kept the
    // opposite of the read-only bit; the selection map follows bit 0x2.
    bool SetItemState(int row, int col, uint32_t state);
    uint32_t GetItemState(int row, int col) const;
    LogFont GetItemFont(int row, int col) const;
    // After any change of content; (-1, -1) for the whole grid.
    void SetModified(int row = -1, int col = -1);
    bool CanEditCell(const CCellID& cell) const;

    // ---- Focus and selection state
    CCellID GetFocusCell() const { return focus_; }
    // Moves the focus; returns the previous focus cell.
    virtual CCellID SetFocusCell(int row, int col);
    CCellID SetFocusCell(const CCellID& cell) { return SetFocusCell(cell.row, cell.col); }
    void SelectRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint = false,
                     bool select = true);
    void ResetSelection();
    bool IsCellInSelection(int row, int col) const;
    CCellRange GetSelectionBounds() const;
    size_t GetSelectedCount() const { return selected_.size(); }
    static uint32_t SelectionKey(int row, int col) {
        return (static_cast<uint32_t>(col) << 16) | (static_cast<uint32_t>(row) & 0xFFFFu);
    }
    using SelectionMap = std::unordered_map<uint32_t, CCellID>;
    const SelectionMap& SelectedCells() const { return selected_; }
    SelectionMap& PreviousSelection() { return previousSelection_; }
    CCellID GetSelectionStartCell() const { return selectionStart_; }
    void SetSelectionStartCell(const CCellID& cell) { selectionStart_ = cell; }

    // ---- Sort state
    int GetSortColumn() const { return sortColumn_; }
    bool GetSortAscending() const { return sortAscending_; }
    void SetSortAscending(bool ascending) { sortAscending_ = ascending; }
    void ChangeSortColumn(int col);
    GridCompareFunc GetCompareFunction() const { return compare_; }
    void SetCompareFunction(GridCompareFunc f) { compare_ = f; }

    // ---- Behaviour switches
    int GetGridLineMode() const { return gridLines_; }
    void SetGridLineMode(int mode) { gridLines_ = mode; }
    bool IsEditable() const { return editable_; }
    void EnableEditing(bool on = true) { editable_ = on; }
    bool GetDragAndDrop() const { return dragAndDrop_; }
    void AllowDragAndDrop(bool on = true) { dragAndDrop_ = on; }
    bool GetScrollIntoView() const { return scrollIntoView_; }
    void EnableScrollIntoView(bool on = true) { scrollIntoView_ = on; }
    bool GetListMode() const { return listMode_; }
    bool GetSingleRowSelection() const { return singleRowSelection_; }
    bool GetSingleColSelection() const { return singleColSelection_; }
    bool IsDrawingAllowed() const { return allowDraw_; }
    bool IsSelectable() const { return enableSelection_; }
    void AllowSelection(bool on = true) { enableSelection_ = on; }
    bool GetFixedColumnSelection() const { return fixedColumnSelection_; }
    bool GetFixedRowSelection() const { return fixedRowSelection_; }
    bool GetSortOnHeaderClick() const { return sortOnHeaderClick_; }
    void SetSortOnHeaderClick(bool on = true) { sortOnHeaderClick_ = on; }
    bool GetHandleTabKey() const { return handleTab_; }
    bool GetThemedBorder() const { return themedBorder_; }
    bool GetTitleTips() const { return titleTips_; }
    bool GetWysiwygPrinting() const { return wysiwygPrinting_; }
    bool GetAllowColHide() const { return allowColHide_; }
    bool GetAllowRowHide() const { return allowRowHide_; }
    bool GetTrackFocusCell() const { return trackFocus_; }
    bool GetFrameFocusCell() const { return frameFocus_; }
    int GetAutoSizeStyle() const { return autoSizeStyle_; }
    void SetAutoSizeStyle(int style) { autoSizeStyle_ = style; }
    bool GetRowResize() const { return rowResize_; }
    void EnableRowResize(bool on = true) { rowResize_ = on; }
    bool GetColumnResize() const { return colResize_; }
    void EnableColumnResize(bool on = true) { colResize_ = on; }
    bool GetShadedPrintOut() const { return shadedPrintOut_; }

    // ---- Colours
    COLORREF GetGridBkColor() const { return gridBkColour_; }
    COLORREF GetGridLineColor() const { return gridLineColour_; }
    COLORREF GetTitleTipTextClr() const { return titleTipText_; }
    COLORREF GetTitleTipBackClr() const { return titleTipBack_; }
    const SystemColors& GetSystemColors() const { return system_; }
    // Default cells and the grid background that followed the old system
    // colours follow the new ones.
    void OnSysColorChange(const SystemColors& now);

    // ---- Row heights and column widths
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetFixedRowsHeight() const { return heights_.Prefix(fixedRows_); }
    int GetFixedColumnsWidth() const { return widths_.Prefix(fixedCols_); }
    int GetTotalHeight() const { return heights_.Total(); }
    int GetTotalWidth() const { return widths_.Total(); }
    bool AutoSizeColumn(int col, int style = 0);
    bool AutoSizeRow(int row, bool resetScrollBars = true);
    void AutoSizeRows();
    void AutoSize(int style = 0);
    void ExpandColumnsToFit();
    void ExpandRowsToFit();

    // ---- Geometry (client pixels; fixed bands never scroll)
    CCellID GetTopLeftScrolledCell() const;
    CCellRange GetVisibleScrolledRange(GridRect* rect = nullptr) const;
    bool GetCellTopLeft(int row, int col, QPoint& point) const;
    bool GetCellBounds(int row, int col, GridRect& rect) const;
    QPoint PointInCell(int row, int col, QPoint point) const;
    CCellID GetCellFromPt(QPoint point, bool includeFixed = true) const;
    virtual bool IsCellVisible(int row, int col) const;

    // ---- Client area and scroll state
    virtual GridRect GetClientRect() const { return {0, 0, clientWidth_, clientHeight_}; }
    // The client size of a grid without a window.
    void SetClientSize(int width, int height);
    int GetScrollPosition(int bar) const { return scrollPos_[Bar(bar)]; }
    // The maximum of the bar as the scroll logic compares with it (virtual
    // size - 1); a position stops where the last pixel comes into view.
    int GetScrollMax(int bar) const { return scrollMax_[Bar(bar)]; }
    int GetScrollLimit(int bar) const;
    int GetScrollPage(int bar) const { return scrollPage_[Bar(bar)]; }
    virtual void SetScrollPosition(int bar, int position);
    // Bits: 1 horizontal bar shown, 2 vertical bar shown.
    int GetScrollBarState() const { return barState_; }
    void ForgetTopLeft() const {
        topLeft_ = CCellID();
        visibleValid_ = false;
    }

    // ---- What the window adds (nothing without one)
    virtual bool HasWindow() const { return false; }
    virtual bool RedrawCell(int /*row*/, int /*col*/) { return false; }
    virtual bool InvalidateCellRect(int /*row*/, int /*col*/) { return false; }
    virtual void Refresh() {}
    virtual void ResetScrollBars();
    // In-place editor hooks for the cells; the window opens real editors.
    virtual QWidget* CreateInPlaceEdit(int /*row*/, int /*col*/, const GridRect& /*rect*/, uint32_t /*style*/,
                                       unsigned /*id*/, const std::u16string& /*text*/,
                                       unsigned /*character*/) {
        return nullptr;
    }
    virtual void SendCharToEditor(QWidget* /*editor*/, unsigned /*character*/) {}
    virtual void EndInPlaceEdit(QWidget* /*editor*/) {}
    virtual void SetArrowCursor() {}
    // Sends a notification to the parent's handler; 0 without one.
    virtual long NotifyParent(int row, int col, int code);
    void SetNotifyHandler(GridNotifyHandler handler) { notify_ = std::move(handler); }

    // ---- Measuring and images
    const TextMeasurer& Measurer() const { return *measurer_; }
    // Images 0 and 1 of the grid's image list (the two green ticks).
    bool GetImageSize(int image, QSize& size) const;
    const QImage* GetImage(int image) const;

protected:
    // The scroll bar shows or hides; the window follows in ResetScrollBars.
    virtual void HideScrollBar(int bar);
    // Sizes without recomputing the scroll bars (automatic sizing recomputes once).
    void StoreRowHeight(int row, int height) {
        heights_.Set(row, height);
        visibleValid_ = false;
    }
    void StoreColumnWidth(int col, int width) {
        widths_.Set(col, width);
        visibleValid_ = false;
    }
    // The scroll-bar computation from the whole client area (bars included)
    // and the bars' sizes; sets which bars show, their maxima and pages.
    void ComputeScrollBars(int wholeWidth, int wholeHeight, int vbarWidth, int hbarHeight);
    void ClearSelectionForStructure();
    // Switches without a public setter (cleared when sorting and selection reset).
    void SetListMode(bool on) { listMode_ = on; }
    void SetFixedColumnSelection(bool on) { fixedColumnSelection_ = on; }
    void SetThemedBorderSwitch(bool on) { themedBorder_ = on; }
    void SetWysiwygPrintingSwitch(bool on) { wysiwygPrinting_ = on; }
    void SwapRows(int a, int b);

private:
    // Extra width a sorted column's header needs for its arrow.
    int SortArrowAllowance(const CGridCellBase& cell, int row, int col) const;
    static int Bar(int bar) { return bar == SB_VERT ? 1 : 0; }
    void DestroyRow(int row);
    int AutoSizeRange(int style, int& first, int& last) const;
    void ExpandToFit(bool columns);
    void ComputeTopLeft() const;
    bool SetItemTextWithFlag(int row, int col, std::u16string_view text, bool centred);

    std::shared_ptr<const TextMeasurer> measurer_;
    SystemColors system_;
    COLORREF gridBkColour_;
    COLORREF gridLineColour_ = RGB(192, 192, 192);
    COLORREF titleTipText_ = CLR_DEFAULT;
    COLORREF titleTipBack_ = CLR_DEFAULT;

    int rows_ = 0, fixedRows_ = 0, cols_ = 0, fixedCols_ = 0;
    SizeList heights_, widths_;
    std::vector<std::vector<CGridCellBase*>> cells_;
    const GridCellClass* cellClass_;
    // Normal, fixed column, fixed row, both.
    std::array<std::unique_ptr<CGridDefaultCell>, 4> defaults_;

    CCellID focus_;
    CCellID selectionStart_;
    SelectionMap selected_;
    SelectionMap previousSelection_;

    bool sortAscending_ = true;
    int sortColumn_ = -1;
    GridCompareFunc compare_ = nullptr;

    int gridLines_ = GVL_BOTH;
    bool editable_ = true;
    bool dragAndDrop_ = false;
    bool scrollIntoView_ = true;
    bool listMode_ = false;
    bool singleRowSelection_ = false;
    bool singleColSelection_ = false;
    bool allowDraw_ = true;
    bool enableSelection_ = true;
    bool fixedColumnSelection_ = true;
    bool fixedRowSelection_ = true;
    bool sortOnHeaderClick_ = false;
    bool handleTab_ = true;
    bool titleTips_ = true;
    bool wysiwygPrinting_ = false;
    bool allowColHide_ = true;
    bool allowRowHide_ = true;
    bool trackFocus_ = true;
    bool frameFocus_ = true;
    int autoSizeStyle_ = GVS_BOTH;
    bool rowResize_ = true;
    bool colResize_ = true;
    bool shadedPrintOut_ = true;

    bool themedBorder_ = false;
    int clientWidth_ = 0, clientHeight_ = 0;
    std::array<int, 2> scrollPos_{0, 0};
    std::array<int, 2> scrollMax_{0, 0};
    std::array<int, 2> scrollPage_{0, 0};
    int barState_ = 0;
    mutable CCellID topLeft_;
    mutable bool visibleValid_ = false;
    mutable CCellRange visible_;
    mutable GridRect visibleRect_;
    mutable GridRect visibleClient_;

    GridNotifyHandler notify_;
};

}  // namespace km
