// The binary project reader on arbitrary bytes, in file mode and in
// snapshot mode. Whatever it accepts must write and read back to the same
// bytes: a reader that accepts data its writer cannot reproduce loses data.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/BinarySnapshot.h"

namespace {

void CheckFileMode(std::span<const uint8_t> input) {
    km::Project project;
    if (!km::ReadBinaryProject(project, input))
        return;
    std::vector<uint8_t> first;
    if (!km::WriteBinaryProject(project, first))
        std::abort();
    km::Project again;
    if (!km::ReadBinaryProject(again, first))
        std::abort();
    std::vector<uint8_t> second;
    km::WriteBinaryProject(again, second);
    if (first != second)
        std::abort();
}

template <typename Object>
void CheckSnapshot(std::span<const uint8_t> input) {
    Object object;
    if (!km::LoadSnapshotImage(object, input))
        return;
    std::vector<uint8_t> first;
    if (!km::SaveSnapshotImage(object, first))
        std::abort();
    Object again;
    if (!km::LoadSnapshotImage(again, first))
        std::abort();
    std::vector<uint8_t> second;
    km::SaveSnapshotImage(again, second);
    if (first != second)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    CheckFileMode(input);
    CheckSnapshot<km::Project>(input);
    // Single objects have no header; skip it so the project's seeds reach them.
    if (size > km::kBinaryHeaderSize) {
        std::span<const uint8_t> body = input.subspan(km::kBinaryHeaderSize);
        CheckSnapshot<km::Iteration>(body);
        CheckSnapshot<km::Task>(body);
    }
    return 0;
}
