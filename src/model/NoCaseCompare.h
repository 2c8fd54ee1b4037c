#pragma once
// Case-insensitive equality of window strings, independent of the user's
// locale (unique iteration names, story IDs and resource names).

#include <string>

namespace km {

bool EqualsNoCase(const std::u16string& a, const std::u16string& b);
bool EqualsNoCaseUtf8(const std::string& a, const std::string& b);

}  // namespace km
