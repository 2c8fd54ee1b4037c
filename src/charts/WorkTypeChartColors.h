#pragma once
// The colour of a work type in the charts that show work types side by
// side; ids beyond the table wrap around.

#include <QColor>

#include <cstdint>

namespace km {

QColor WorkTypeChartColor(int32_t workTypeId);

}  // namespace km
