#pragma once
// One entry of a chart's colour list. Colours are found by their position in
// the list; the index is kept only because the callers give it.

#include <QColor>

namespace km {

struct CGraphDataColor {
    int index = 0;
    QColor color;
};

}  // namespace km
