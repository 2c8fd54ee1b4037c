#pragma once
// The scale rules and the sector width that the program's charts share.

#include <cstdint>

namespace km {

class Iteration;

// The smallest whole step of at least 1 whose ten ticks reach top.
float TenTickStep(float top);
// The track chart's step: 1.5 * largest / 10 rounded to one significant
// digit, a half away from zero.
float TrackStep(float largest);
// The whole percent by which the 95% sector opens, from the velocities of
// the work type; for all work types (-1) the larger of Coding and Testing,
// never below 0. 0 before the third passed day.
int SectorPercent(const Iteration& iteration, int32_t workType);

}  // namespace km
