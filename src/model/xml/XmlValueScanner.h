#pragma once
// Tells, as an XML text passes piece by piece, which of its bytes stand in
// the attribute values that the model takes whole. The pull parser holds a
// tag whole until its end: what the model does not take (names, blanks,
// other values, a comment, a CDATA section, an instruction) is bounded as
// it comes in, while a value the model takes (a pasted log in a story's
// description) may be as long as the inflated text. Declarations' literals
// count as the rest. The text must keep ASCII's bytes for ASCII's
// characters (XmlTextDecoder.h makes it so); on text that is no XML the
// count only has to be bounded, since the parser stops there.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace km {

// Whether the model takes the value of attribute in a tag of element (both
// names as the text spells them, a prefix included).
using XmlValueTaken = bool (*)(std::string_view element, std::string_view attribute);

class XmlValueScanner {
public:
    // taken null: no value is taken.
    explicit XmlValueScanner(XmlValueTaken taken) : taken_(taken) {}

    // The bytes of piece, which continues what came before, that stand
    // outside the values taken (their quotes count).
    uint64_t Counted(std::string_view piece);

private:
    enum class State : uint8_t {
        Text,         // character data
        Open,         // after '<'
        Bang,         // after "<!", telling a comment or CDATA section from a declaration
        Comment,      // up to "-->"
        CData,        // up to "]]>"
        Instruction,  // up to "?>"
        Tag,          // an element's start or end tag
        Declaration,  // "<!DOCTYPE" and the like
        Value,        // a quoted value in a tag
        Literal,      // a quoted literal in a declaration
    };

    // A name as far as taken needs it: a longer one is told by none.
    struct ShortName {
        static constexpr size_t kMax = 24;
        char text[kMax] = {};
        size_t length = 0;
        bool cut = false;

        void Clear() {
            length = 0;
            cut = false;
        }
        void Add(const char* data, size_t n);
        std::string_view View() const { return cut ? std::string_view() : std::string_view(text, length); }
    };

    void Step(char c);
    // Names, blanks and marks of a tag, up to a value or the tag's end.
    const char* Tag(const char* p, const char* end);
    void TagStep(char c);
    void AddToName(const char* data, size_t n);
    void EndName();

    XmlValueTaken taken_;
    State state_ = State::Text;
    char quote_ = 0;
    // In Bang: how much of "--" or "[CDATA[" has been seen; in Comment and
    // CData: the run of '-' or ']' just before.
    uint32_t run_ = 0;
    bool cdata_ = false;  // in Bang: the letters seen are CDATA's
    // In a tag: its element, the name being read or the last one, and the
    // attribute whose '=' was met.
    ShortName element_;
    ShortName name_;
    ShortName attribute_;
    bool inName_ = false;
    bool elementRead_ = false;
    bool valueTaken_ = false;  // in Value
};

}  // namespace km
