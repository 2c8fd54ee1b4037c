#pragma once
// A project file's whole content read into memory, for the readers that
// parse it from there and for the digest of exactly what they read.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/FileIdentity.h"

namespace km {

// Reads the open file from its start; false beyond kMaxProjectFileBytes,
// on a read error, or for anything but a regular file (errno
// kNotAFileError). With identity, the file's identity when it was the same
// before and after the read (else none).
bool ReadProjectFileBytes(std::FILE* file, std::vector<uint8_t>& out,
                          std::optional<FileIdentity>* identity = nullptr);

}  // namespace km
