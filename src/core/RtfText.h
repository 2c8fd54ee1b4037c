#pragma once
// Rich text in the RTF form that story descriptions are stored in and that
// other clients read: paragraphs of runs that are bold, italic or
// underlined, with line breaks and tabs. Reading keeps the text of any RTF
// and drops what it does not show (fonts, colours, tables' layout,
// pictures, objects); it never trusts a count or a depth from the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace km {

struct RtfRun {
    // Line breaks inside a paragraph are '\n', tabs '\t'.
    std::u16string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
};

constexpr size_t kMaxRtfParagraphs = 10000;

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
};

// Whether the bytes start as an RTF document ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);
// The document's text and character formatting. Broken or truncated input
// gives what could be read before the fault. At most kMaxRtfParagraphs
// paragraphs: the marks beyond that limit break lines in the last one.
RtfDocument ReadRtf(std::string_view bytes);
// RTF in 7-bit ASCII: Unicode characters as \u escapes with a "?" fallback.
std::string WriteRtf(const RtfDocument& document);
// The text alone, paragraphs separated by CR LF.
std::u16string RtfPlainText(const RtfDocument& document);

}  // namespace km
