#pragma once
// The system colours the grid and its cells draw with, read from the
// application's palette (the current style stands in for the visual theme).

#include "grid/control/GridTypes.h"

namespace km {

struct SystemColors {
    COLORREF windowText = RGB(0, 0, 0);
    COLORREF window = RGB(255, 255, 255);
    COLORREF face3D = RGB(240, 240, 240);
    COLORREF shadow3D = RGB(160, 160, 160);
    COLORREF darkShadow3D = RGB(105, 105, 105);
    COLORREF highlight3D = RGB(255, 255, 255);
    COLORREF highlight = RGB(0, 120, 215);
    COLORREF highlightText = RGB(255, 255, 255);

    // The palette's colours; the values above without an application.
    static SystemColors Current();
};

}  // namespace km
