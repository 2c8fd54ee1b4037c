/*
 * Formats the built-in version into the product string and the support mail link.
 */
#include "core/ProductVersion.h"

#include <cstdio>

namespace km {

std::string GetProductVersionString() {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d.%02d", kProductName, kProductMajorVersion, kProductMinorVersion);
    return text;
}

std::u16string MakeSupportMailAddress() {
    char text[96];
    // The version numbers join the mailbox name, with the minor number padded to two digits: a
    // minor version of 5 gives 05.
    std::snprintf(text, sizeof text, "mailto:support%d%02d@kestrelmonde.net", kProductMajorVersion,
                  kProductMinorVersion);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace km
