/*
 * Picks a work type's chart colour from seven fixed colours.
 */
#include "charts/WorkTypeChartColors.h"

namespace km {

QColor WorkTypeChartColor(int32_t workTypeId) {
    static const QColor colors[7] = {
        QColor(255, 128, 128), QColor(128, 255, 128), QColor(164, 72, 255), QColor(255, 151, 253),
        QColor(128, 128, 255), QColor(223, 223, 0),   QColor(21, 21, 255),
    };
    // Negative ids also land in 0..6: −1 gives 6.
    const int index = ((workTypeId % 7) + 7) % 7;
    return colors[index];
}

}  // namespace km
