/*
 * Keeps the grid's cells as a vector of rows, each row a vector of owned raw pointers, and keeps
 * row heights and column widths in size lists alongside. It also holds the four default cells
 * whose format new cells copy. Structural calls keep cells_, the size lists, the counts and the
 * focus in step with each other: changing the row or column counts or the fixed counts, inserting,
 * deleting and swapping rows. They then drop the cached top-left cell and visible range with
 * ForgetTopLeft and call the window hooks ResetScrollBars and Refresh. Cells are made from the
 * current cell class, and DestroyCell sets a cell's state to 0 before freeing it.
 */
#include "grid/control/GridStore.h"

#include "grid/control/CGridCell.h"
#include "grid/control/TextMeasurer.h"

#include <QGuiApplication>

#include <algorithm>
#include <new>

namespace km {

// A null measurer falls back to the shared Qt measurer. The grid background starts as the system
// 3D shadow colour, and new cells start as CGridCell.
GridStore::GridStore(std::shared_ptr<const TextMeasurer> measurer)
    : measurer_(measurer ? std::move(measurer) : QtTextMeasurer::Shared()),
      system_(SystemColors::Current()),
      gridBkColour_(system_.shadow3D),
      cellClass_(CGridCell::ClassRecord()) {
    // The application font, or a default QFont when no QGuiApplication exists, becomes the font of
    // every default cell. Index 0 (normal cells) takes the window colour as its background; the
    // three fixed kinds take the 3D face colour.
    LogFont messageFont =
        GridFont::FromQFont(QGuiApplication::instance() ? QGuiApplication::font() : QFont());
    for (size_t i = 0; i < defaults_.size(); ++i) {
        defaults_[i] = std::make_unique<CGridDefaultCell>(measurer_.get());
        defaults_[i]->SetGrid(this);
        defaults_[i]->SetFont(&messageFont);
        defaults_[i]->SetTextColor(system_.windowText);
        defaults_[i]->SetBackColor(i == 0 ? system_.window : system_.face3D);
    }
}

GridStore::~GridStore() {
    for (auto& row : cells_)
        for (CGridCellBase* cell : row)
            delete cell;
}

// The index order is normal, fixed column, fixed row, both, matching defaults_.
CGridDefaultCell* GridStore::GetDefaultCell(bool fixedRow, bool fixedCol) const {
    if (fixedRow && fixedCol)
        return defaults_[3].get();
    if (fixedRow)
        return defaults_[2].get();
    if (fixedCol)
        return defaults_[1].get();
    return defaults_[0].get();
}

CGridCellBase* GridStore::GetCell(int row, int col) const {
    if (!IsValid(row, col))
        return nullptr;
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

CGridCellBase* GridStore::CreateCell(int row, int col) {
    // Returns null if no class is set or the class does not derive from CGridCellBase. Fixed bits
    // come from the current fixed counts. With one fixed row and one fixed column, cell (0, 0)
    // gets GVIS_FIXED plus both band bits.
    if (!cellClass_ || !cellClass_->IsDerivedFrom(CGridCellBase::ClassRecord()))
        return nullptr;
    CGridCellBase* cell = cellClass_->CreateObject();
    if (!cell)
        return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(row, col);
    if (col < fixedCols_)
        cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
    if (row < fixedRows_)
        cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
    if (CGridDefaultCell* def = cell->GetDefaultCell())
        cell->SetFormat(def->GetFormat());
    return cell;
}

void GridStore::DestroyCell(int row, int col) {
    // The state goes to 0 before deletion, and the slot is set to null so later lookups find no
    // cell. There is no bounds check, so row and col must be valid.
    SetItemState(row, col, 0);
    CGridCellBase*& slot = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
    delete slot;
    slot = nullptr;
}

bool GridStore::SetCell(int row, int col, CGridCellBase* cell) {
    if (!IsValid(row, col))
        return false;
    if (cell)
        cell->SetCoords(row, col);
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = cell;
    return true;
}

bool GridStore::SetCellType(int row, int col, const GridCellClass* cls) {
    if (!IsValid(row, col) || !cls || !cls->IsDerivedFrom(CGridCellBase::ClassRecord()))
        return false;
    CGridCellBase* created = cls->CreateObject();
    if (!created)
        return false;
    CGridCellBase* old = GetCell(row, col);
    // When an old cell exists, its contents are assigned into the new cell and the old one is
    // deleted only after the slot holds the new one. An empty slot just gets the grid pointer set.
    if (old)
        *created = *old;
    else
        created->SetGrid(this);
    SetCell(row, col, created);
    delete old;
    return true;
}

bool GridStore::SetDefaultCellType(const GridCellClass* cls) {
    if (!cls || !cls->IsDerivedFrom(CGridCellBase::ClassRecord()))
        return false;
    cellClass_ = cls;
    return true;
}

void GridStore::ClearSelectionForStructure() {
    previousSelection_.clear();
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

void GridStore::DestroyRow(int row) {
    for (int c = 0; c < cols_; ++c)
        DestroyCell(row, c);
}

// Shrinking destroys the cells of the surplus rows before trimming cells_. Growing from 3 to 5
// rows gives heights_ five entries at the default height, then appends rows 3 and 4 filled by
// CreateCell. On bad_alloc, heights_ is cut back to the rows actually built and false is returned
// without marking the grid modified.
bool GridStore::SetRowCount(int rows) {
    if (rows < 0)
        return false;
    if (rows == rows_)
        return true;
    ForgetTopLeft();
    // The fixed row count is capped at the new row count, and a focus past the new end is cleared.
    if (fixedRows_ > rows)
        fixedRows_ = rows;
    if (focus_.row >= rows)
        SetFocusCell(-1, -1);
    try {
        if (rows < rows_) {
            for (int r = rows; r < rows_; ++r)
                DestroyRow(r);
            cells_.resize(static_cast<size_t>(rows));
            rows_ = rows;
        }
        int height = GetDefaultCell(false, false)->GetHeight();
        heights_.Resize(rows, height);
        while (rows_ < rows) {
            cells_.emplace_back(static_cast<size_t>(cols_), nullptr);
            for (int c = 0; c < cols_; ++c)
                cells_.back()[static_cast<size_t>(c)] = CreateCell(rows_, c);
            ++rows_;
        }
    } catch (const std::bad_alloc&) {
        heights_.Resize(rows_, 0);
        return false;
    }
    SetModified();
    ResetScrollBars();
    Refresh();
    return true;
}

bool GridStore::SetColumnCount(int cols) {
    if (cols < 0)
        return false;
    if (cols == cols_)
        return true;
    ForgetTopLeft();
    if (fixedCols_ > cols)
        fixedCols_ = cols;
    if (focus_.col >= cols)
        SetFocusCell(-1, -1);
    try {
        if (cols < cols_) {
            for (int r = 0; r < rows_; ++r)
                for (int c = cols; c < cols_; ++c)
                    DestroyCell(r, c);
        }
        // New columns take the width of the fixed-column default cell. cols_ changes only after
        // every row has been resized and filled.
        widths_.Resize(cols, GetDefaultCell(false, true)->GetWidth());
        for (int r = 0; r < rows_; ++r) {
            auto& row = cells_[static_cast<size_t>(r)];
            int old = static_cast<int>(row.size());
            row.resize(static_cast<size_t>(cols), nullptr);
            for (int c = old; c < cols; ++c)
                row[static_cast<size_t>(c)] = CreateCell(r, c);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    cols_ = cols;
    SetModified();
    ResetScrollBars();
    Refresh();
    return true;
}

bool GridStore::SetFixedRowCount(int fixedRows) {
    if (fixedRows < 0)
        return false;
    if (fixedRows == fixedRows_)
        return true;
    // The selection is cleared first. Raising the fixed count past the row count grows the grid to
    // that many rows, and a focus inside the new fixed band is cleared.
    ClearSelectionForStructure();
    ForgetTopLeft();
    if (fixedRows > rows_ && !SetRowCount(fixedRows))
        return false;
    if (focus_.row >= 0 && focus_.row < fixedRows)
        SetFocusCell(-1, -1);
    if (fixedRows > fixedRows_) {
        for (int r = fixedRows_; r < fixedRows; ++r)
            for (int c = 0; c < cols_; ++c)
                if (CGridCellBase* cell = GetCell(r, c))
                    cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
    } else {
        for (int r = fixedRows; r < fixedRows_; ++r)
            for (int c = 0; c < cols_; ++c)
                if (CGridCellBase* cell = GetCell(r, c)) {
                    // A cell leaving the fixed rows keeps GVIS_FIXED if its column is still fixed;
                    // only the row bit is removed. With one fixed column, cell (2, 0) keeps
                    // GVIS_FIXED and GVIS_FIXEDCOL.
                    uint32_t drop = c < fixedCols_ ? GVIS_FIXEDROW : (GVIS_FIXED | GVIS_FIXEDROW);
                    cell->SetState(cell->GetState() & ~drop);
                }
    }
    fixedRows_ = fixedRows;
    ForgetTopLeft();
    Refresh();
    return true;
}

bool GridStore::SetFixedColumnCount(int fixedCols) {
    if (fixedCols < 0)
        return false;
    if (fixedCols == fixedCols_)
        return true;
    if (fixedCols > cols_ && !SetColumnCount(fixedCols))
        return false;
    if (focus_.col >= 0 && focus_.col < fixedCols)
        SetFocusCell(-1, -1);
    ClearSelectionForStructure();
    ForgetTopLeft();
    if (fixedCols > fixedCols_) {
        for (int r = 0; r < rows_; ++r)
            for (int c = fixedCols_; c < fixedCols; ++c)
                if (CGridCellBase* cell = GetCell(r, c)) {
                    // Cells entering the fixed columns have their own text and background colours
                    // reset to CLR_DEFAULT.
                    cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
                    cell->SetTextColor(CLR_DEFAULT);
                    cell->SetBackColor(CLR_DEFAULT);
                }
    } else {
        for (int r = 0; r < rows_; ++r)
            for (int c = fixedCols; c < fixedCols_; ++c)
                if (CGridCellBase* cell = GetCell(r, c)) {
                    // A cell still in a fixed row keeps GVIS_FIXED and its colours; only the
                    // column bit is removed.
                    if (r < fixedRows_) {
                        cell->SetState(cell->GetState() & ~GVIS_FIXEDCOL);
                    } else {
                        cell->SetState(cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDCOL));
                        cell->SetTextColor(CLR_DEFAULT);
                        cell->SetBackColor(CLR_DEFAULT);
                    }
                }
    }
    fixedCols_ = fixedCols;
    ForgetTopLeft();
    Refresh();
    return true;
}

// Appends one row and returns its index. It returns -1 if a first column cannot be created or
// memory runs out. The height is inserted as 0 and set to the fixed-row default height only after
// the cells exist, and column 0's text is set to empty.
int GridStore::InsertRow() {
    ClearSelectionForStructure();
    ForgetTopLeft();
    if (cols_ < 1 && !SetColumnCount(1))
        return -1;
    int row = rows_;
    try {
        heights_.Insert(row, 0);
        cells_.emplace_back(static_cast<size_t>(cols_), nullptr);
        for (int c = 0; c < cols_; ++c)
            cells_.back()[static_cast<size_t>(c)] = CreateCell(row, c);
    } catch (const std::bad_alloc&) {
        // rows_ has not been incremented yet, so comparing against it removes only the height
        // entry or row that was actually added.
        if (heights_.Count() > rows_)
            heights_.Erase(row);
        if (static_cast<int>(cells_.size()) > rows_) {
            for (CGridCellBase* cell : cells_.back())
                delete cell;
            cells_.pop_back();
        }
        return -1;
    }
    ++rows_;
    SetItemTextPlain(row, 0, u"");
    heights_.Set(row, GetDefaultCell(true, false)->GetHeight());
    ForgetTopLeft();
    ResetScrollBars();
    SetModified();
    return row;
}

bool GridStore::DeleteRow(int row) {
    if (row < 0 || row >= rows_)
        return false;
    previousSelection_.clear();
    SelectRange(-1, -1, -1, -1);
    DestroyRow(row);
    cells_.erase(cells_.begin() + row);
    heights_.Erase(row);
    --rows_;
    // Rows below the deleted one move up by one. The fixed row count and the focus row follow
    // them, and a focus on the deleted row is cleared.
    if (row < fixedRows_)
        --fixedRows_;
    if (focus_.row == row)
        focus_ = CCellID();
    else if (focus_.row > row)
        --focus_.row;
    ForgetTopLeft();
    ResetScrollBars();
    SetModified();
    return true;
}

void GridStore::DeleteAllItems() {
    // Returns the grid to 0 x 0 with no fixed bands and no focus; the default cells and the
    // behaviour switches stay.
    previousSelection_.clear();
    SelectRange(-1, -1, -1, -1);
    widths_.Clear();
    heights_.Clear();
    for (int r = 0; r < rows_; ++r)
        DestroyRow(r);
    cells_.clear();
    focus_ = CCellID();
    rows_ = cols_ = fixedRows_ = fixedCols_ = 0;
    ForgetTopLeft();
    ResetScrollBars();
    SetModified();
}

void GridStore::SwapRows(int a, int b) {
    // There is no bounds check. After the row vectors swap, every moved cell gets its new
    // coordinates and the two heights swap with them.
    std::swap(cells_[static_cast<size_t>(a)], cells_[static_cast<size_t>(b)]);
    for (int c = 0; c < cols_; ++c) {
        if (CGridCellBase* cell = GetCell(a, c))
            cell->SetCoords(a, c);
        if (CGridCellBase* cell = GetCell(b, c))
            cell->SetCoords(b, c);
    }
    heights_.Swap(a, b);
    ForgetTopLeft();
}

void GridStore::OnSysColorChange(const SystemColors& now) {
    // Only colours still equal to the old system colour follow the new ones, so colours the
    // program set stay. Backgrounds are compared only with the window colour, so the fixed
    // defaults' 3D face backgrounds stay unchanged.
    for (auto& def : defaults_) {
        if (def->GetTextColor() == system_.windowText)
            def->SetTextColor(now.windowText);
        if (def->GetBackColor() == system_.window)
            def->SetBackColor(now.window);
    }
    if (gridBkColour_ == system_.shadow3D)
        gridBkColour_ = now.shadow3D;
    system_ = now;
}

long GridStore::NotifyParent(int row, int col, int code) {
    return notify_ ? notify_(code, row, col) : 0;
}

}  // namespace km

#include "grid/control/GridPainting.h"

namespace km {

bool GridStore::GetImageSize(int image, QSize& size) const {
    // Only images 0 and 1 exist. Both live in TickImage's statics, so the returned pointer stays
    // valid for the program's life.
    if (image < 0 || image > 1)
        return false;
    size = TickImage(image).size();
    return true;
}

const QImage* GridStore::GetImage(int image) const {
    if (image < 0 || image > 1)
        return nullptr;
    return &TickImage(image);
}

}  // namespace km
