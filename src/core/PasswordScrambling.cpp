/*
 * Scrambles and unscrambles passwords with a process-wide key. SetScramblingKey may replace that
 * key at any time, so each use copies it under g_keyMutex first.
 */
#include "core/PasswordScrambling.h"

#include <mutex>

#include "core/TextEncoding.h"

namespace km {
namespace {

std::mutex g_keyMutex;
std::u16string g_key;

std::u16string CurrentKey() {
    std::lock_guard lock(g_keyMutex);
    return g_key.empty() ? DefaultScramblingKey() : g_key;
}

// XORs byte i with the low 8 bits of key[i % key.size()], so applying it twice restores the bytes.
// The key is never empty here, because CurrentKey replaces an empty one with the default.
void Combine(std::string& bytes, const std::u16string& key) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ (key[i % key.size()] & 0xFF));
}

}  // namespace

std::u16string DefaultScramblingKey() {
    return u"Q7vK2xR9pL4mW8nT3bZ6cY1hJ";
}

void SetScramblingKey(const std::u16string& key) {
    std::lock_guard lock(g_keyMutex);
    g_key = key;
}

std::string ScramblePassword(const std::string& plain) {
    std::string bytes = plain;
    Combine(bytes, CurrentKey());
    return BytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string UnscramblePassword(const std::string& scrambled) {
    if (scrambled.size() % 2 != 0)
        return {};
    if (scrambled.find_first_not_of("1234567890abcdefABCDEF") != std::string::npos)
        return {};
    std::string bytes = scrambled;
    // Converts in place and gives back the byte count; the checks above have already rejected odd
    // lengths and non-hexadecimal characters.
    int n = HexToBytes(bytes.data());
    if (n < 0)
        return {};
    bytes.resize(size_t(n));
    Combine(bytes, CurrentKey());
    return bytes;
}

}  // namespace km
