#pragma once
// One legend entry; one with the line style is drawn as a dashed red line
// instead of a colour box.

#include <string>

namespace km {

struct CGraphLegendSet {
    int index = 0;
    std::u16string text;
    int lineStyle = 0;
};

}  // namespace km
