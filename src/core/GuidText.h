#pragma once
// The 38-character text form of a GUID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.

#include <string>
#include <string_view>

#include "platform/Guid.h"

namespace km {

std::string GuidToString(const Guid& guid);
std::u16string GuidToWide(const Guid& guid);  // stands in for GuidToBstr
// A blank text gives a new GUID; a text that is not GUID text gives the nil GUID.
Guid StringToGuid(std::string_view text);

}  // namespace km
