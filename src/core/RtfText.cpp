#include "core/RtfText.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "core/CodePageText.h"

namespace km {
namespace {

// Deeper groups share the innermost kept state: the input decides how deep
// it nests, not how much memory is used.
constexpr size_t kMaxKeptDepth = 64;
// RTF parameters have at most 10 digits; longer ones are read as the limit.
constexpr int kMaxParameterDigits = 10;
// The largest int, so every clamped parameter fits the static_cast<int> that ControlWord and
// FontTableWord apply.
constexpr int64_t kMaxParameter = 2147483647;

// Fonts a document may declare with a code page of their own; a font
// table beyond that is read for its text only.
constexpr size_t kMaxFonts = 4096;
// The marks beyond the paragraph limit break lines inside the last
// paragraph, so that the text stays and the editor's blocks are bounded.
constexpr size_t kMaxParagraphs = kMaxRtfParagraphs;
// A document that names none: Windows' western code page.
constexpr int kDefaultCodePage = 1252;

// Destinations whose text is not part of the document.
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",
                                                     "colortbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "object",
                                                     "objdata",
                                                     "header",
                                                     "headerl",
                                                     "headerr",
                                                     "headerf",
                                                     "footer",
                                                     "footerl",
                                                     "footerr",
                                                     "footerf",
                                                     "footnote",
                                                     "fldinst",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "rsidtbl",
                                                     "generator",
                                                     "xmlnstbl",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "latentstyles",
                                                     "datastore",
                                                     "filetbl",
                                                     "revtbl",
                                                     "pgdsctbl",
                                                     "annotation",
                                                     "atnid",
                                                     "atnauthor",
                                                     "bkmkstart",
                                                     "bkmkend",
                                                     "nonshppict",
                                                     "shppict",
                                                     "shpinst",
                                                     "template",
                                                     "userprops",
                                                     "xe",
                                                     "tc",
                                                     "private",
                                                     "mmathPr",
                                                     "wgrffmtfilter",
                                                     "operator",
                                                     "title",
                                                     "subject",
                                                     "author",
                                                     "company",
                                                     "comment",
                                                     "doccomm",
                                                     "keywords",
                                                     "category",
                                                     "manager"};

// A linear search through the list, made for each control word that no other branch of ControlWord
// handled.
bool IsSkippedDestination(std::string_view word) {
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

// Copied on each '{', so whatever a group changes is undone at its '}'.
struct GroupState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false;
    // Inside the font table, whose entries give fonts their code pages.
    bool fontTable = false;
    int unicodeSkip = 1;
    // The font in use (\f); -1 for the document's default font (\deff).
    int font = -1;
};

class Reader {
public:
    // The document starts with one empty paragraph, so Append always has a paragraph to write
    // into.
    explicit Reader(std::string_view in) : in_(in) { document_.paragraphs.emplace_back(); }

    RtfDocument Run() {
        while (pos_ < in_.size()) {
            const unsigned char c = static_cast<unsigned char>(in_[pos_++]);
            // Line ends in RTF source are not text; paragraph marks come from \par or from a
            // backslash before the line end.
            if (c == '\r' || c == '\n')
                continue;
            // \' is handled before the trail checks, so an escaped byte can itself complete a
            // double-byte character.
            if (c == '\\' && pos_ < in_.size() && in_[pos_] == '\'') {
                ++pos_;
                HexByte();
                continue;
            }
            // The second byte of a double-byte character may stand as it is
            // (escaped where it is a backslash or a brace).
            if (awaitingTrail_ && (c == '{' || c == '}')) {
                // A brace cuts off a character whose trail byte is still missing: the gathered
                // bytes decode as they are, and the brace is then handled normally.
                FlushBytes();
            } else if (awaitingTrail_ && c == '\\') {
                // Only \\, \{ and \} stand for a trail byte; any other backslash ends the gathered
                // bytes and starts a control sequence.
                if (pos_ < in_.size() && (in_[pos_] == '\\' || in_[pos_] == '{' || in_[pos_] == '}')) {
                    AddByte(static_cast<unsigned char>(in_[pos_++]));
                    continue;
                }
            } else if (awaitingTrail_ || c >= 0x80) {
                // Raw bytes of the high half are in the document's code page.
                AddByte(c);
                continue;
            }
            // Anything else decodes the gathered bytes first, so their text comes before what this
            // character does.
            FlushBytes();
            switch (c) {
                case '{': Push(); break;
                case '}': Pop(); break;
                case '\\': ControlSequence(); break;
                default: Text(c); break;
            }
        }
        FlushBytes();
        // Marks past the paragraph limit that no text followed: all but the last become line
        // breaks.
        if (pendingBreaks_ > 0)
            FlushBreaks(1);
        return std::move(document_);
    }

private:
    // states_ is never empty: it holds depth_ + 1 states up to kMaxKeptDepth, and Pop does nothing
    // at depth 0.
    GroupState& State() { return states_.back(); }

    void Push() {
        ++depth_;
        // Groups from depth 63 down share the last kept state, so a change made in one of them
        // lasts until the group at depth 63 closes.
        if (states_.size() < kMaxKeptDepth)
            states_.push_back(states_.back());
    }

    void Pop() {
        // An unmatched '}' is ignored.
        if (depth_ == 0)
            return;
        // Only the groups that kept a state of their own give one back.
        if (depth_ < states_.size())
            states_.pop_back();
        --depth_;
        // A group's end also ends the fallback text of a \u escape.
        pendingSkip_ = 0;
    }

    void Text(char16_t ch) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (State().skip)
            return;
        // A pending break beyond the paragraph limit becomes a line break only once text follows
        // it.
        FlushBreaks(0);
        Append(ch);
    }

    void Append(char16_t ch) {
        RtfParagraph& paragraph = document_.paragraphs.back();
        const GroupState& s = State();
        // A new run starts whenever bold, italic or underline differ from the last run. For
        // example, "a\b b" gives a plain run "a" and a bold run "b".
        if (paragraph.runs.empty() || paragraph.runs.back().bold != s.bold ||
            paragraph.runs.back().italic != s.italic || paragraph.runs.back().underline != s.underline)
            paragraph.runs.push_back({{}, s.bold, s.italic, s.underline});
        paragraph.runs.back().text.push_back(ch);
    }

    void Paragraph() {
        pendingSkip_ = 0;
        if (State().skip)
            return;
        if (document_.paragraphs.size() < kMaxParagraphs)
            document_.paragraphs.emplace_back();
        else
            ++pendingBreaks_;  // a break once text follows
    }

    // The marks beyond the paragraph limit that text followed. The last
    // mark of a document opens no paragraph (the writer ends with one), so
    // at the end all but one are kept: a document read and written again
    // reads back the same.
    void FlushBreaks(size_t dropped) {
        // Example: three marks past the limit followed by text give three '\n'. Three marks at the
        // end of the document (dropped 1) give two.
        for (; pendingBreaks_ > dropped; --pendingBreaks_)
            Append(u'\n');
        pendingBreaks_ = 0;
    }

    void ControlSequence() {
        // A lone backslash at the end of the input is ignored.
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        // A non-letter after the backslash is a control symbol of one character.
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        const size_t start = pos_;
        // At most 32 letters form the word; the loop below skips the rest.
        while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32)
            ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        while (pos_ < in_.size() && IsLetter(in_[pos_]))
            ++pos_;  // an absurdly long word is cut, not stored
        bool hasParameter = false;
        int64_t parameter = 0;
        ReadParameter(hasParameter, parameter);
        // The single space that ends a control word belongs to it, not to the text.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        ControlWord(word, hasParameter, parameter);
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void ReadParameter(bool& has, int64_t& value) {
        bool negative = false;
        // A '-' counts only when a digit follows it; otherwise the word has no parameter.
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            // Digits past the tenth are consumed but ignored. For example, "99999999999" reads
            // 9999999999, which is then clamped to 2147483647. Clamping before the sign is applied
            // bounds negatives at -2147483647.
            if (digits < kMaxParameterDigits)
                value = value * 10 + (in_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        has = digits > 0;
        value = std::min(value, kMaxParameter);
        if (negative)
            value = -value;
    }

    // The fallback of a \u escape: the next characters or control words.
    bool SkipsAsFallback() {
        if (pendingSkip_ == 0)
            return false;
        --pendingSkip_;
        return true;
    }

    void ControlSymbol(char c) {
        if (c != '\'' && SkipsAsFallback())
            return;
        switch (c) {
            case '\\':
            case '{':
            case '}': Text(static_cast<char16_t>(c)); break;
            case '~': Text(0x00A0); break;
            case '_': Text(0x2011); break;
            case '-': break;  // optional hyphen
            // \* marks the rest of the group as skipped, whatever the destination word that
            // follows.
            case '*':
                // A destination this reader may not know: its whole group goes.
                State().skip = true;
                break;
            case '\r':
            // A backslash before a line end is a paragraph mark.
            case '\n': Paragraph(); break;
            default: break;
        }
    }

    void HexByte() {
        int value = 0;
        int digits = 0;
        // Reads at most two hexadecimal digits. "\'e9" gives 0xE9, "\'9z" gives 9 and leaves the
        // 'z' as text, and no digits at all give nothing.
        while (digits < 2 && pos_ < in_.size()) {
            const char h = in_[pos_];
            int v = -1;
            if (h >= '0' && h <= '9')
                v = h - '0';
            else if (h >= 'a' && h <= 'f')
                v = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                v = h - 'A' + 10;
            if (v < 0)
                break;
            value = value * 16 + v;
            ++digits;
            ++pos_;
        }
        if (digits == 0)
            return;
        // A \u escape's fallback counts in bytes.
        if (SkipsAsFallback())
            return;
        AddByte(static_cast<unsigned char>(value));
    }

    // Bytes in the code page of the font in use gather until something else
    // comes, so that a character of two bytes decodes as one.
    void AddByte(unsigned char byte) {
        // Bytes in skipped groups, such as the font table's names, are never decoded.
        if (State().skip)
            return;
        const int codePage = CodePage();
        // A code page change between bytes decodes the earlier bytes on their own, in their own
        // code page.
        if (!bytes_.empty() && codePage != bytesCodePage_)
            FlushBytes();
        bytesCodePage_ = codePage;
        bytes_ += static_cast<char>(byte);
        // A lead byte sets awaitingTrail_, and the byte after it clears the flag whatever its
        // value, so a trail byte is never taken as a new lead.
        awaitingTrail_ = !awaitingTrail_ && IsLeadByte(codePage, byte);
    }

    void FlushBytes() {
        awaitingTrail_ = false;
        if (bytes_.empty())
            return;
        decoded_.clear();
        // Decoding happens here, and each character then goes through Text, so fallback skipping
        // and skipped groups apply to the decoded text.
        decoder_.Append(bytesCodePage_, bytes_, decoded_);
        bytes_.clear();
        for (const char16_t ch : decoded_)
            Text(ch);
    }

    int CodePage() const {
        // Uses the font set by \f in the current group, or the \deff font when the group has none.
        // A font without an entry, or with code page 0, falls back to the document's code page.
        const int font = states_.back().font >= 0 ? states_.back().font : defaultFont_;
        const auto found = fontCodePages_.find(font);
        if (found != fontCodePages_.end() && found->second != 0)
            return found->second;
        return documentCodePage_;
    }

    // A font table entry's code page, from its charset or given outright.
    bool FontTableWord(std::string_view word, bool has, int64_t parameter) {
        // Only words with a parameter, read inside the font table, describe font entries.
        if (!State().fontTable || !has)
            return false;
        const int value = static_cast<int>(parameter);
        if (word == "f") {
            // \f here selects the entry being read; it does not change the font in use.
            tableFont_ = value;
        } else if (word == "fcharset" || word == "cpg") {
            // Past kMaxFonts entries, new fonts are ignored, but fonts already listed may still be
            // updated.
            if (fontCodePages_.size() < kMaxFonts || fontCodePages_.count(tableFont_))
                fontCodePages_[tableFont_] = word == "cpg" ? value : CodePageOfCharset(value);
        } else {
            return false;
        }
        return true;
    }

    void ControlWord(std::string_view word, bool has, int64_t parameter) {
        if (SkipsAsFallback())
            return;
        if (FontTableWord(word, has, parameter))
            return;
        // A word without a parameter, or with a nonzero one, turns its property on: \b is on and
        // \b0 is off.
        const bool on = !has || parameter != 0;
        if (word == "par" || word == "sect" || word == "page" || word == "row")
            Paragraph();
        else if (word == "line")
            Text(u'\n');
        else if (word == "tab" || word == "cell")
            Text(u'\t');
        else if (word == "b")
            State().bold = on;
        else if (word == "i")
            State().italic = on;
        else if (word == "ul")
            State().underline = on;
        else if (word == "ulnone")
            State().underline = false;
        else if (word == "plain") {
            State().bold = State().italic = State().underline = false;
            // \plain also returns to the document's default font.
            State().font = -1;
        } else if (word == "f" && has)
            State().font = static_cast<int>(parameter);
        else if (word == "deff" && has)
            defaultFont_ = static_cast<int>(parameter);
        else if (word == "ansicpg" && has)
            documentCodePage_ = static_cast<int>(parameter);
        else if (word == "mac")
            documentCodePage_ = 10000;
        else if (word == "pc")
            documentCodePage_ = 437;
        else if (word == "pca")
            documentCodePage_ = 850;
        else if (word == "fonttbl") {
            State().skip = true;
            State().fontTable = true;
        } else if (word == "u" && has) {
            // RTF writes values above 32767 as negatives: -4064 + 65536 = 61472. The next
            // unicodeSkip units are then dropped as fallback.
            Text(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
            pendingSkip_ = State().unicodeSkip;
        } else if (word == "uc" && has)
            State().unicodeSkip = static_cast<int>(std::clamp<int64_t>(parameter, 0, 8));
        else if (word == "bin" && has && parameter > 0)
            // Binary data: stepped over, never copied.
            pos_ +=
                static_cast<size_t>(std::min<int64_t>(parameter, static_cast<int64_t>(in_.size() - pos_)));
        else if (word == "emdash")
            Text(0x2014);
        else if (word == "endash")
            Text(0x2013);
        else if (word == "bullet")
            Text(0x2022);
        else if (word == "lquote")
            Text(0x2018);
        else if (word == "rquote")
            Text(0x2019);
        else if (word == "ldblquote")
            Text(0x201C);
        else if (word == "rdblquote")
            Text(0x201D);
        else if (IsSkippedDestination(word))
            State().skip = true;
    }

    std::string_view in_;
    size_t pos_ = 0;
    // The real nesting depth, which may exceed the number of states kept.
    size_t depth_ = 0;
    std::vector<GroupState> states_{GroupState{}};
    int pendingSkip_ = 0;
    size_t pendingBreaks_ = 0;
    RtfDocument document_;
    int documentCodePage_ = kDefaultCodePage;
    int defaultFont_ = 0;
    // The font entry that the font table is currently describing.
    int tableFont_ = 0;
    std::map<int, int> fontCodePages_;
    CodePageDecoder decoder_;
    // Bytes not yet decoded, all in bytesCodePage_.
    std::string bytes_;
    int bytesCodePage_ = kDefaultCodePage;
    bool awaitingTrail_ = false;
    std::u16string decoded_;
};

void AppendEscaped(std::string& out, char16_t ch) {
    switch (ch) {
        case u'\\': out += "\\\\"; return;
        case u'{': out += "\\{"; return;
        case u'}': out += "\\}"; return;
        case u'\t': out += "\\tab "; return;
        case u'\n': out += "\\line "; return;
        case u'\r': return;
        default: break;
    }
    if (ch >= 0x20 && ch < 0x80) {
        out += static_cast<char>(ch);
        return;
    }
    if (ch < 0x20)
        return;
    const int value = ch > 0x7FFF ? static_cast<int>(ch) - 65536 : static_cast<int>(ch);
    out += "\\u" + std::to_string(value) + '?';
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    // Only leading whitespace may come before "{\rtf".
    return bytes.substr(i, 5) == "{\\rtf";
}

RtfDocument ReadRtf(std::string_view bytes) {
    RtfDocument document = Reader(bytes).Run();
    // The paragraph mark before the closing brace does not open a paragraph.
    if (document.paragraphs.size() > 1 && document.paragraphs.back().runs.empty())
        document.paragraphs.pop_back();
    return document;
}

std::string WriteRtf(const RtfDocument& document) {
    std::string out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "\\viewkind4\\pard\\f0\\fs20 ";
    bool bold = false, italic = false, underline = false;
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        if (p > 0)
            out += "\\par\n";
        for (const RtfRun& run : document.paragraphs[p].runs) {
            // Formatting words are emitted only where a run differs from the one before it.
            if (run.bold != bold)
                out += run.bold ? "\\b " : "\\b0 ";
            if (run.italic != italic)
                out += run.italic ? "\\i " : "\\i0 ";
            if (run.underline != underline)
                out += run.underline ? "\\ul " : "\\ulnone ";
            bold = run.bold;
            italic = run.italic;
            underline = run.underline;
            for (char16_t ch : run.text)
                AppendEscaped(out, ch);
        }
    }
    // The final \par is the mark that ReadRtf removes again.
    out += "\\par\n}\n";
    return out;
}

std::u16string RtfPlainText(const RtfDocument& document) {
    std::u16string text;
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        // Paragraphs are joined with CRLF, with no line end after the last one.
        if (p > 0)
            text += u"\r\n";
        for (const RtfRun& run : document.paragraphs[p].runs)
            text += run.text;
    }
    return text;
}

}  // namespace km
