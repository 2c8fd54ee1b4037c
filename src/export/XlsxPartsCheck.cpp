/*
 * Opens a finished zip package with minizip and walks every entry in its central directory. Each
 * entry is read to its end, keeping only its first 4096 and last 256 bytes, so that closing it
 * tests the checksum. XML and .rels parts must then end with their root element, PNG parts with
 * their end chunk, and any other part passes on its checksum alone. The first failure stops the
 * walk and answers false.
 */
#include "export/XlsxPartsCheck.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace km {

namespace {

constexpr size_t kHeadBytes = 4096;  // holds the declaration and the root's start tag
// Enough for the root's end tag and the trailing line breaks or spaces that TrimEnd strips.
constexpr size_t kTailBytes = 256;

// The part's first and last bytes, read through to the end so that the
// checksum is tested.
bool ReadHeadAndTail(unzFile archive, std::string& head, std::string& tail) {
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    char block[65536];
    int got;
    // A negative count is a read error: it ends the loop too, and the got == 0 test below then
    // fails the part.
    while ((got = unzReadCurrentFile(archive, block, sizeof block)) > 0) {
        const std::string_view piece(block, static_cast<size_t>(got));
        if (head.size() < kHeadBytes)
            head.append(piece.substr(0, kHeadBytes - head.size()));
        // The whole block goes in before trimming; a 300-byte part leaves head at 300 bytes and
        // tail trimmed from 300 to its last 256.
        tail.append(piece);
        if (tail.size() > kTailBytes)
            tail.erase(0, tail.size() - kTailBytes);
    }
    // Closing tests the checksum of what was read.
    return unzCloseCurrentFile(archive) == UNZ_OK && got == 0;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// The root element ends the part: "</root>", or the root's own "/>".
bool XmlEndsWithItsRoot(const std::string& head, const std::string& tail) {
    // Steps past "<?" and "<!" openings. For "<?xml ...?><Types ...>" the '<' at 0 is skipped and
    // the next '<' starts Types. A '<' as the head's last byte ends the loop and fails below.
    size_t start = 0;
    while ((start = head.find('<', start)) != std::string::npos && start + 1 < head.size() &&
           (head[start + 1] == '?' || head[start + 1] == '!'))
        ++start;
    if (start == std::string::npos || start + 1 >= head.size())
        return false;
    // The name runs to whitespace, '/' or '>', so "<sst count=..." gives "sst" and a prefix such
    // as "x:sst" stays part of it.
    const size_t nameEnd = head.find_first_of(" \t\r\n/>", start + 1);
    if (nameEnd == std::string::npos)
        return false;
    const std::string name = head.substr(start + 1, nameEnd - start - 1);
    const std::string_view end = TrimEnd(tail);
    if (end.ends_with("</" + name + ">"))
        return true;
    // A root closed by its own "/>" passes only when nothing but whitespace follows it, which can
    // only be seen when the whole part fits in the head.
    const size_t rootClose = head.find('>', start);
    return rootClose != std::string::npos && head[rootClose - 1] == '/' &&
           TrimEnd(head).size() == rootClose + 1;
}

bool PngEndsWithItsEndChunk(const std::string& tail) {
    static constexpr std::string_view kEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return std::string_view(tail).ends_with(kEnd);
}

bool PartIsWhole(unzFile archive, std::string_view name) {
    std::string head, tail;
    if (!ReadHeadAndTail(archive, head, tail))
        return false;
    // Case-sensitive: a part named ".XML" is checked only for its checksum.
    if (name.ends_with(".xml") || name.ends_with(".rels"))
        return XmlEndsWithItsRoot(head, tail);
    if (name.ends_with(".png"))
        return PngEndsWithItsEndChunk(tail);
    return true;
}

// The deleter closes the archive on every return from XlsxPartsAreWhole.
struct ArchiveCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

}  // namespace

bool XlsxPartsAreWhole(const std::string& path) {
    std::unique_ptr<void, ArchiveCloser> archive(unzOpen64(path.c_str()));
    if (!archive)
        return false;
    int status = unzGoToFirstFile(archive.get());
    while (status == UNZ_OK) {
        char name[512];
        if (unzGetCurrentFileInfo64(archive.get(), nullptr, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            !PartIsWhole(archive.get(), name))
            return false;
        status = unzGoToNextFile(archive.get());
    }
    // A clean walk stops on the end-of-list status; any other status fails the package.
    return status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace km
