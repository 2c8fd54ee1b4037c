#pragma once
// The figures of the report tables as printf would write them in the "C"
// locale ("%.5g", "%.2f", "%.3g"), whatever locale the user runs under.

#include <string>

namespace km {

std::u16string FormatSignificant(double value, int digits);
std::u16string FormatFixed(double value, int decimals);

}  // namespace km
