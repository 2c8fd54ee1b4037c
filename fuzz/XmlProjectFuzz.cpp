// The project XML reader on arbitrary bytes, plain or gzip-compressed, the
// way a project file is loaded. Whatever it reads must write a text that
// reads back and writes the same text again: a reader that accepts what
// its writer cannot reproduce loses data. (The first write may lay out
// what the file held differently, so the text compared is the one written
// after a first trip through the server form.)

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/xml/XMLSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    km::Project project;
    km::XMLSerializer serializer(&project);
    int code = -1;
    if (!serializer.LoadBytes(bytes, code)) {
        if (code != 996 && code != 998)
            std::abort();
        return 0;
    }
    serializer.Write();
    std::vector<uint8_t> form;
    if (!serializer.Compress(form))
        std::abort();

    km::Project again;
    km::XMLSerializer reader(&again);
    if (!reader.Decompress(form) || !reader.Read(code))
        std::abort();
    reader.Write();
    std::vector<uint8_t> settled;
    std::string first;
    if (!reader.Compress(settled) || !reader.Text(false, first))
        std::abort();

    km::Project third;
    km::XMLSerializer rereader(&third);
    if (!rereader.Decompress(settled) || !rereader.Read(code))
        std::abort();
    rereader.Write();
    std::string second;
    if (!rereader.Text(false, second) || second != first)
        std::abort();
    return 0;
}
