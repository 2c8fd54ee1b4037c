#pragma once
// One slice label of the pie types: its leader line, text position, quarter
// of the pie and text.

#include <string>

namespace km {

struct CGraphPieLabel {
    int lineStartX = 0, lineStartY = 0;
    int lineEndX = 0, lineEndY = 0;
    int textX = 0, textY = 0;
    int quarter = 0;
    std::u16string text;
};

}  // namespace km
