#pragma once
// Short texts (hourly rates under the project password) enciphered with
// AES-128 under a pass phrase, as lower-case hexadecimal that is 16 bytes
// longer than the text: the encrypted initialisation vector first. The
// chaining is this format's own and must stay readable by other clients.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace km {

std::string EncryptString(std::string plain, std::string passPhrase);
// Text that is shorter than one block, of odd length or not hexadecimal
// decrypts to the empty text. A wrong pass phrase gives wrong bytes.
std::string DecryptString(std::string hex, std::string passPhrase);

using EncryptionIv = std::array<uint8_t, 16>;
// Replaces the random initialisation vector (tests only); an empty function
// restores the random one. Every byte must be 1 to 255.
void SetEncryptionIvSourceForTests(std::function<EncryptionIv()> source);

}  // namespace km
