#pragma once
// The product's built-in version: the main window's title, the user agent
// of the version check, and the number the published version is compared
// with.

#include <string>

namespace km {

constexpr int kProductMajorVersion = 6;
constexpr int kProductMinorVersion = 50;
constexpr const char* kProductName = "Kestrelmonde";
constexpr const char* kProductWebSite = "https://www.kestrelmonde.net/";
constexpr const char* kSupportMailbox = "support@kestrelmonde.net";

// "Kestrelmonde 6.50": the minor version has at least two digits.
std::string GetProductVersionString();
// The mailto link of the support mailbox of this version.
std::u16string MakeSupportMailAddress();

}  // namespace km
