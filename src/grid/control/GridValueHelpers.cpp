/*
 * Writes amounts into grid cells in one call: the text comes from ShownAmountText, the background
 * from RatioColor graded by how near a value is to its target, and an image index is set when the
 * target is reached. The cell is then marked modified and redrawn if visible. Font changes go
 * through ChangeFont, which edits a copy of the cell's effective font and stores it on the cell.
 * The functions that take a grid return early, or return false, when it is null.
 */
#include "grid/control/GridValueHelpers.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"

#include "core/ShownAmount.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace km {
namespace {

// Truncation that stays in range: a share beyond the int range shows its
// limit, not an arbitrary or zero value.
int SaturatingInt(float value) {
    if (std::isnan(value))
        return 0;
    // 2147483647.0f rounds up to 2^31 as a float, so these comparisons catch every value outside
    // int: 3e9 gives INT_MAX, and NaN gives 0.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::u16string Widen(const std::string& s) {
    // Each byte becomes one UTF-16 unit, so only ASCII text comes through unchanged.
    return std::u16string(s.begin(), s.end());
}

// The integer part of a float as a COLORREF component keeps its low 8 bits.
int LowByte(float v) {
    // Non-finite values give 0; other values are clamped to the int range before the low 8 bits
    // are kept.
    if (!std::isfinite(v))
        return 0;
    double clamped = std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0);
    return static_cast<int>(static_cast<long long>(clamped) & 0xFF);
}

void FinishValueCell(GridStore* grid, int row, int col, COLORREF back, int image) {
    if (CGridCellBase* cell = grid->GetCell(row, col)) {
        cell->SetBackColor(back);
        cell->SetImage(image);
    }
    grid->SetModified(row, col);
    if (grid->IsCellVisible(row, col))
        grid->RedrawCell(row, col);
}

bool ChangeFont(GridStore* grid, int row, int col, void (*change)(LogFont&, bool), bool on) {
    if (!grid)
        return false;
    CGridCellBase* cell = grid->GetCell(row, col);
    if (!cell)
        return false;
    // Reads the effective font, falling back to the default cell's, so the change keeps every
    // other attribute. Returns false without a grid or a cell.
    LogFont lf = grid->GetItemFont(row, col);
    change(lf, on);
    cell->SetFont(&lf);
    return true;
}

}  // namespace

std::u16string FormatNumber(float x) {
    return Widen(ShownAmountText(x));
}

std::u16string FormatDoneTodoText(float done, float todo) {
    // Zeros are written as "0" rather than in the form FormatNumber gives them.
    std::u16string a = done == 0 ? u"0" : FormatNumber(done);
    std::u16string b = todo == 0 ? u"0" : FormatNumber(todo);
    return a + u"/" + b;
}

std::u16string FormatDoneDeltaText(float value, float delta) {
    if (value == 0)
        return u"-";
    std::u16string text = FormatNumber(value);
    if (delta != 0)
        text += u"/" + FormatNumber(delta);
    return text;
}

COLORREF RatioColor(float v, float t) {
    if (v == 0 && t == 0)
        return RGB(255, 255, 255);
    if (t == 0) {
        // No target to grade against: the value is as far as it can be past
        // it (saturated green), or short of it when negative.
        return v > 0 ? RGB(128, 255, 128) : RGB(255, 128, 128);
    }
    // Below half the target, green rises from 128 to 255; above it, red falls from 255 to 128 at
    // the target. With target 8, value 2 gives RGB(255, 191, 128) and value 6 gives RGB(191, 255,
    // 128).
    float h = t * 0.5f;
    if (v <= h)
        return RGB(255, LowByte(128 + 127 * v / h), 128);
    return RGB(LowByte(255 - 127 * (v - h) / h), 255, 128);
}

std::u16string HoursFormat() {
    return u"%5.2f";
}

void SetValueCell(GridStore* grid, int row, int col, float value, float target, bool italic,
                  COLORREF textColour) {
    if (!grid)
        return;
    // State 0 clears any selection, focus or read-only mark and makes the cell editable again. The
    // tick (image 1) needs a nonzero value equal to the target.
    grid->SetItemState(row, col, 0);
    SetItemFontFlag(grid, row, col, italic);
    if (CGridCellBase* cell = grid->GetCell(row, col))
        cell->SetTextColor(textColour);
    grid->SetItemText(row, col, FormatNumber(value));
    FinishValueCell(grid, row, col, RatioColor(value, target), value != 0 && value == target ? 1 : -1);
}

void SetValuePairCell(GridStore* grid, int row, int col, float a, float b, float c, float d, bool italic,
                      COLORREF textColour) {
    if (!grid)
        return;
    grid->SetItemState(row, col, 0);
    SetItemFontFlag(grid, row, col, italic);
    if (CGridCellBase* cell = grid->GetCell(row, col))
        cell->SetTextColor(textColour);
    grid->SetItemText(row, col, FormatDoneTodoText(a, b));
    // The text shows a and b, but the colour and tick follow c and d; when both are zero, the cell
    // is white with a tick.
    FinishValueCell(grid, row, col, RatioColor(c, d), c == d ? 1 : -1);
}

void SetPercentCell(GridStore* grid, int row, int col, float value, float total, bool bold) {
    if (!grid)
        return;
    if (bold)
        SetItemBold(grid, row, col, true);
    std::u16string text;
    if (total == 0) {
        text = u"n/a";
    } else {
        // Adding 0.5 before truncation rounds: value 3 of 8 gives 38, shown as "38% (3)" unless
        // bold. A value that rounds to 0 shows "-", and a reached total shows image 0.
        float ratio = value * 100 / total + 0.5f;
        int n = SaturatingInt(ratio);
        if (n == 0) {
            text = u"-";
        } else {
            text = Widen(std::to_string(n)) + u"%";
            if (!bold)
                text += u" (" + FormatNumber(value) + u")";
        }
    }
    grid->SetItemText(row, col, text);
    FinishValueCell(grid, row, col, RatioColor(value, total), value != 0 && value == total ? 0 : -1);
}

bool ClearCell(GridStore* grid, int row, int col) {
    if (!grid)
        return false;
    grid->SetItemTextPlain(row, col, u"");
    if (CGridCellBase* cell = grid->GetCell(row, col)) {
        cell->SetBackColor(RGB(255, 255, 255));
        cell->SetImage(-1);
    }
    grid->SetModified(row, col);
    // The state is set last and holds only READONLY, so the cell ends unselected and not editable;
    // its result is ClearCell's.
    return grid->SetItemState(row, col, GVIS_READONLY);
}

bool SetItemBold(GridStore* grid, int row, int col, bool bold) {
    return ChangeFont(
        grid, row, col, [](LogFont& lf, bool on) { lf.lfWeight = on ? 700 : 400; }, bold);
}

bool SetItemFontFlag(GridStore* grid, int row, int col, bool italic) {
    return ChangeFont(
        grid, row, col, [](LogFont& lf, bool on) { lf.lfItalic = on ? 1 : 0; }, italic);
}

bool SetItemUnderline(GridStore* grid, int row, int col) {
    return ChangeFont(
        grid, row, col, [](LogFont& lf, bool) { lf.lfUnderline = 1; }, true);
}

}  // namespace km
