/*
 * Builds byte images for the binary-format tests and runs projects through the binary reader and
 * writer in memory, with no files. Bytes appends each value's bytes in the host's memory order,
 * and each call returns the builder so calls can be chained. ReadFile hands back the reader's code
 * through an out parameter.
 */
#pragma once
// Helpers for the binary-format tests: a little-endian byte builder, the
// fixture files, and reading and writing a project through memory.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/GuidText.h"
#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"

namespace km::test {

class Bytes {
public:
    // Each numeric helper copies the value's in-memory bytes through Raw, so I32 adds exactly 4
    // bytes and U8 adds 1.
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& I64(int64_t v) { return Raw(&v, 8); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    // A 4-byte length prefix followed by the raw bytes, with no terminator.
    Bytes& Text(const std::string& bytes) {
        I32(static_cast<int32_t>(bytes.size()));
        return Raw(bytes.data(), bytes.size());
    }
    // Copies 36 bytes: the 35 visible characters plus the literal's terminating zero. The argument
    // must therefore hold at least 35 characters.
    Bytes& Header(const char* text35) { return Raw(text35, 36); }
    // Reads 32 hex digits two at a time and writes the 16 bytes in the order they are written.
    // std::stoi throws on a pair that isn't hex.
    Bytes& GuidLe(const char* hex32) {
        for (int k = 0; k < 16; ++k)
            U8(static_cast<uint8_t>(std::stoi(std::string(hex32 + 2 * k, 2), nullptr, 16)));
        return *this;
    }
    Bytes& Raw(const void* data, size_t count) {
        auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    // If the fixture can't be opened, the iterators below read nothing and the result is an empty
    // vector.
    std::ifstream in(std::string(KM_FIXTURES_DIR) + "/binary/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> WriteFile(Project& project, bool changedOnly = false) {
    std::vector<uint8_t> out;
    WriteBinaryProject(project, out, changedOnly);
    return out;
}

inline bool ReadFile(Project& project, const std::vector<uint8_t>& bytes, int& errorCode) {
    // The span only views the caller's vector, so the bytes must outlive the call.
    const ReadResult read = ReadBinaryProject(project, std::span<const uint8_t>(bytes.data(), bytes.size()));
    errorCode = read.code;
    return read.ok;
}

inline Guid G(const char* text) {
    return StringToGuid(text);
}

}  // namespace km::test
