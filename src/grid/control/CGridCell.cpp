/*
 * Resolves the text cell's unset appearance values and runs its in-place editing. A format, font
 * or margin left at its unset marker is read from the grid's default cell for the cell's fixed-row
 * and fixed-column kind. Editing goes through an editor that the grid creates, and later ends
 * through the grid.
 */
#include "grid/control/CGridCell.h"

#include "grid/control/CGridDefaultCell.h"
#include "grid/control/GridFont.h"
#include "grid/control/GridStore.h"

namespace km {

const GridCellClass* CGridCell::ClassRecord() {
    // The record names CGridCellBase as parent and carries a factory that makes a new CGridCell.
    static const GridCellClass record{"CGridCell", CGridCellBase::ClassRecord(),
                                      []() -> CGridCellBase* { return new CGridCell; }};
    return &record;
}

void CGridCell::SetFont(const LogFont* font) {
    // The LogFont is interned into a GridFont that the cell points at. A null font puts the cell
    // back on the default cell's font.
    font_ = font ? GridFont::Intern(*font) : nullptr;
}

uint32_t CGridCell::GetFormat() const {
    if (format_ != kDefaultFormat)
        return format_;
    CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFormat() : 0;
}

const LogFont& CGridCell::GetFont() const {
    if (font_)
        return font_->Log();
    if (CGridDefaultCell* def = GetDefaultCell())
        return def->GetFont();
    // With neither its own font nor a default cell, a static default-constructed LogFont is
    // returned, so the reference stays valid.
    static const LogFont fallback;
    return fallback;
}

const GridFont* CGridCell::GetFontObject() const {
    if (font_)
        return font_;
    CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFontObject() : nullptr;
}

int CGridCell::GetMargin() const {
    if (margin_ != -1)
        return margin_;
    CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetMargin() : 0;
}

// Restores every field to the value the member initialisers give, so a reused cell behaves like a
// fresh one.
void CGridCell::Reset() {
    CGridCellBase::Reset();
    text_.clear();
    data_ = 0;
    image_ = -1;
    format_ = kDefaultFormat;
    textColour_ = CLR_DEFAULT;
    backColour_ = CLR_DEFAULT;
    font_ = nullptr;
    margin_ = -1;
    editing_ = false;
    grid_ = nullptr;
    editWnd_ = nullptr;
}

bool CGridCell::Edit(int row, int col, GridRect rect, QPoint, unsigned id, unsigned character) {
    // A key that arrives while the editor is open goes to that editor instead of starting a second
    // one.
    if (editing_ && editWnd_) {
        if (grid_)
            grid_->SendCharToEditor(editWnd_, character);
        return true;
    }
    if (!grid_)
        return false;
    uint32_t format = GetFormat();
    // The editor aligns by the format alone; the alignment flags are a
    // matter of drawing.
    uint32_t style = (format & DT_RIGHT) ? DT_RIGHT : (format & DT_CENTER) ? DT_CENTER : DT_LEFT;
    // The flag is set before the editor exists. EndEdit leaves it set; only OnEndEdit clears the
    // flag and the editor pointer.
    editing_ = true;
    editWnd_ = grid_->CreateInPlaceEdit(row, col, rect, style, id, text_, character);
    return true;
}

void CGridCell::EndEdit() {
    if (editWnd_ && grid_)
        grid_->EndInPlaceEdit(editWnd_);
}

void CGridCell::OnEndEdit() {
    editing_ = false;
    editWnd_ = nullptr;
}

}  // namespace km
