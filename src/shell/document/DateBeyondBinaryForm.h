#pragma once
// The refusal of a date that the binary form (a .qvl file, or a server
// document kept in the older form) cannot hold: its dates end in January
// 2038.

#include <string>

#include "core/Dates.h"

namespace km {

// The translated text that names the date.
std::u16string DateBeyondBinaryFormText(Date date);

}  // namespace km
