/*
 * Tells whether an int is one of the GraphType codes.
 */
#include "charts/control/GraphType.h"

namespace km {

bool IsKnownGraphType(int type) {
    switch (type) {
        case GraphTypeBar:
        case GraphTypeLine:
        case GraphTypePie:
        case GraphTypeScatter:
        case GraphTypeBoxWhisker:
        case GraphTypeStackedBar:
        case GraphTypePlainLine:
        case GraphType3DBar:
        case GraphType3DLine:
        case GraphType3DPie:
        case GraphType3DStackedBar:
        // The codes have gaps, for example 5 to 19, so each valid code is listed instead of using
        // a range check.
        case GraphType3DRowBar: return true;
        default: return false;
    }
}

}  // namespace km
