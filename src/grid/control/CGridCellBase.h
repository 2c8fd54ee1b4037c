#pragma once
// The abstract grid cell: state bits, the two alignment flags and the
// operations through which the grid measures, draws, prints and edits a
// cell. Appearance values left at their defaults come from one of the
// grid's four default cells.

#include "grid/control/GridCellClass.h"
#include "grid/control/GridTypes.h"
#include "grid/control/LogFont.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <string>
#include <string_view>

class QPainter;
class QWidget;

namespace km {

class GridStore;
class GridFont;
class CGridDefaultCell;
class TextMeasurer;

class CGridCellBase {
public:
    static const GridCellClass* ClassRecord();
    virtual const GridCellClass* GetRuntimeClass() const { return ClassRecord(); }

    CGridCellBase() = default;
    CGridCellBase(const CGridCellBase&) = delete;
    virtual ~CGridCellBase() = default;

    // Copies grid, text, image, data, state, format, colours, font and margin
    // through the setters; the alignment flags stay as they are.
    CGridCellBase& operator=(const CGridCellBase& other);

    virtual void SetText(std::u16string_view text) = 0;
    virtual void SetImage(int image) = 0;
    virtual void SetData(intptr_t data) = 0;
    virtual void SetState(uint32_t state) { state_ = state; }
    virtual void SetFormat(uint32_t format) = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual void SetBackColor(COLORREF colour) = 0;
    virtual void SetFont(const LogFont* font) = 0;
    virtual void SetMargin(int margin) = 0;
    virtual void SetGrid(GridStore* grid) = 0;
    virtual void SetCoords(int row, int col) = 0;
    virtual void SetEditable(bool editable);
    virtual void SetRightAligned(bool on) { rightAligned_ = on ? 1 : 0; }
    virtual void SetCentred(bool on) { centred_ = on ? 1 : 0; }

    virtual const std::u16string& GetText() const = 0;
    virtual std::u16string GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual intptr_t GetData() const = 0;
    virtual uint32_t GetState() const { return state_; }
    virtual uint32_t GetFormat() const = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF GetBackColor() const = 0;
    virtual const LogFont& GetFont() const = 0;
    virtual const GridFont* GetFontObject() const = 0;
    virtual GridStore* GetGrid() const = 0;
    virtual QWidget* GetEditWnd() const = 0;
    virtual int GetMargin() const = 0;
    virtual CGridDefaultCell* GetDefaultCell() const;
    virtual bool IsDefaultFont() const = 0;
    virtual bool IsEditing() const = 0;

    bool IsFocused() const { return GetState() & GVIS_FOCUSED; }
    bool IsFixed() const { return GetState() & GVIS_FIXED; }
    bool IsFixedCol() const { return GetState() & GVIS_FIXEDCOL; }
    bool IsFixedRow() const { return GetState() & GVIS_FIXEDROW; }
    bool IsSelected() const { return GetState() & GVIS_SELECTED; }
    bool IsReadOnly() const { return GetState() & GVIS_READONLY; }
    bool IsModified() const { return GetState() & GVIS_MODIFIED; }
    bool IsDropHighlighted() const { return GetState() & GVIS_DROPHILITED; }
    bool IsEditable() const { return GetState() & GVIS_EDITABLE; }
    bool IsRightAligned() const { return rightAligned_ != 0; }
    bool IsCentred() const { return centred_ != 0; }

    virtual void Reset();

    // Drawing and measuring. `rect` holds the cell's inclusive bounds.
    virtual bool Draw(QPainter* dc, int row, int col, GridRect rect, bool eraseBackground = true);
    virtual bool GetTextRect(GridRect& rect);
    virtual bool GetTipTextRect(GridRect& rect) { return GetTextRect(rect); }
    // Without a measurer the grid's is used; without a grid the default
    // cell's size is the answer.
    virtual QSize GetTextExtent(std::u16string_view text, const TextMeasurer* measurer = nullptr);
    virtual QSize GetCellExtent(const TextMeasurer* measurer = nullptr);
    // The room the sort arrow takes beside a sorted column's header text.
    int SortArrowWidth() const;
    virtual bool PrintCell(QPainter* dc, int row, int col, GridRect rect);

    // In-place editing: `character` is the key that started it (1 for a
    // mouse click), `id` the editor's control id.
    virtual bool Edit(int row, int col, GridRect rect, QPoint point, unsigned id, unsigned character);
    virtual bool ValidateEdit(const std::u16string& text);
    virtual void EndEdit() {}
    virtual void OnEndEdit() {}

    // Mouse callbacks; points are relative to the cell's top-left corner.
    virtual void OnMouseOver() {}
    virtual void OnClick(QPoint) {}
    virtual void OnClickDown(QPoint) {}
    virtual void OnRClick(QPoint) {}
    virtual void OnDblClick(QPoint) {}
    virtual bool OnSetCursor();

    // The format as drawn: the alignment flags replace the format's own
    // horizontal alignment.
    uint32_t GetDrawFormat() const;
    // The text as drawn (italic right-aligned text gets a trailing blank so
    // that its slant is not cut off).
    std::u16string GetDrawText() const;

protected:
    // Draw's steps, kept apart so that cells deriving from this one can reuse them.
    bool ImageSize(QSize& size) const;
    void DrawSortArrow(QPainter& dc, int row, int col, GridRect& rect) const;

private:
    uint32_t state_ = 0;
    uint8_t rightAligned_ = 0;
    uint8_t centred_ = 0;
};

}  // namespace km
