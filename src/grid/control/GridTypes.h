#pragma once
// Value types shared by the grid control, its cells and the program's rows:
// colours in the 0x00BBGGRR form that the exporters and the value helpers
// compute with, cell coordinates and ranges, state bits and text formats.

#include <cstdint>

namespace km {

using COLORREF = uint32_t;

// "No colour of its own": the cell takes its default cell's colour.
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Cell state bits.
enum : uint32_t {
    GVIS_FOCUSED = 0x1,
    GVIS_SELECTED = 0x2,
    GVIS_DROPHILITED = 0x4,
    GVIS_READONLY = 0x8,
    GVIS_FIXED = 0x10,
    GVIS_FIXEDROW = 0x20,
    GVIS_FIXEDCOL = 0x40,
    GVIS_MODIFIED = 0x80,
    GVIS_EDITABLE = 0x100,
};

// Text-drawing flags of a cell's format.
enum : uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};

// Grid-line modes.
enum : int { GVL_NONE = 0, GVL_HORZ = 1, GVL_VERT = 2, GVL_BOTH = 3 };

// Auto-size style bits.
enum : int { GVS_HEADER = 1, GVS_DATA = 2, GVS_BOTH = 3 };

// Scroll bars and scroll requests.
enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// Notification codes the grid sends to its parent.
enum : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    LVN_ITEMCHANGING = -100,
    LVN_ITEMCHANGED = -101,
    LVN_BEGINDRAG = -109,
    LVN_ODCACHEHINT = -113,
    LVN_BEGINLABELEDITW = -175,
    LVN_ENDLABELEDITW = -176,
    LVN_GETDISPINFOW = -177,
};

// A rectangle with exclusive right and bottom edges, as the drawing
// arithmetic of the cells is written. Cell bounds hold inclusive values in
// it (right = x + width - 1) and are grown by one before filling.
struct GridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const GridRect&) const = default;
};

struct CCellID {
    int row = -1;
    int col = -1;
    CCellID() = default;
    CCellID(int r, int c) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID&) const = default;
};

struct CCellRange {
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    CCellRange() = default;
    CCellRange(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    bool IsValid() const {
        return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && maxRow >= minRow &&
               maxCol >= minCol;
    }
    bool InRange(int row, int col) const {
        return minRow <= row && row <= maxRow && minCol <= col && col <= maxCol;
    }
    bool InRange(const CCellID& id) const { return InRange(id.row, id.col); }
    CCellID GetTopLeft() const { return {minRow, minCol}; }
    bool operator==(const CCellRange&) const = default;
};

}  // namespace km
