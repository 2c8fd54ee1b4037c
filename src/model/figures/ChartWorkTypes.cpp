/*
 * Holds the three chart pages' chosen work types as globals, each starting at -1.
 */
#include "model/figures/ChartWorkTypes.h"

namespace km {

int ScopeChartWorkType = -1;
int TrackChartWorkType = -1;
int ProjectChartWorkType = -1;

}  // namespace km
