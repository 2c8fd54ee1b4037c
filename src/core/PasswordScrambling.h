#pragma once
// The scrambled form in which the options file keeps a password when no
// secret service is there to hold it: the UTF-8 bytes combined with a
// repeating key, as lower-case hexadecimal. Scrambling only keeps the
// password from being read at a glance; the file itself is private to the
// user.
//
// The key is a setting ("PasswordScramblingKey" in the [Security] section of
// the user's Kestrelmonde.ini) whose low bytes are used; files written with
// one key can only be read with the same key.

#include <string>

namespace km {

constexpr const char* kScramblingKeySection = "Security";
constexpr const char* kScramblingKeySetting = "PasswordScramblingKey";

// The value the setting has when the user set none.
std::u16string DefaultScramblingKey();
// An empty key restores the default.
void SetScramblingKey(const std::u16string& key);

std::string ScramblePassword(const std::string& plain);
// The empty text for a damaged value (odd length, or a character that is
// not a hexadecimal digit).
std::string UnscramblePassword(const std::string& scrambled);

}  // namespace km
