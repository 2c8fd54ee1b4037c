#pragma once
// Tells, as an XML text passes piece by piece, which of its bytes stand in
// the attribute values that the model takes whole. The pull parser holds a
// tag whole until its end: what the model does not take (names, blanks,
// other values, a comment, a CDATA section, an instruction) is bounded as
// it comes in, while a value the model takes (a pasted log in a story's
// description) may be as long as the inflated text. A value is taken only
// on an element that stands where the model reads it: a <story> inside a
// task's <day> is passed over, and so is its description. Declarations'
// literals count as the rest. The text must keep ASCII's bytes for ASCII's
// characters (XmlTextDecoder.h makes it so); on text that is no XML the
// count only has to be bounded, since the parser stops there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace km {

// Where an element stands as the model reads the text, told by its name
// and its parent's place.
using XmlPlace = uint8_t;
// Content the model passes over, or keeps as text.
inline constexpr XmlPlace kXmlNotRead = 0;
// The document itself, the root's parent.
inline constexpr XmlPlace kXmlDocument = 1;

// The model's reading of a text, as far as the bound on what a parser
// holds needs it.
struct XmlModelPlaces {
    // The place of an element in no namespace named element (as the text
    // spells it) whose parent stands at parent: kXmlNotRead where the model
    // does not read it. once: the model reads only the first such child.
    XmlPlace (*child)(XmlPlace parent, std::string_view element, bool& once);
    // Whether the model takes the value of attribute, on an element that
    // stands at place, whole.
    bool (*takes)(XmlPlace place, std::string_view attribute);
    // The most elements at place, over the whole text, that the model
    // reads: the first ones; it takes a later one's values and drops them,
    // so they are content like any other. 0, or most null: every one.
    uint32_t (*most)(XmlPlace place);
};

// The elements met so far at each place where the model reads them.
class XmlPlaceTally {
public:
    // Whether the model reads the next element that stands at place.
    bool Reads(const XmlModelPlaces& places, XmlPlace place) const {
        const uint32_t most = places.most ? places.most(place) : 0;
        return most == 0 || met_[place] < most;
    }
    void Met(XmlPlace place) {
        if (met_[place] < UINT32_MAX)
            ++met_[place];
    }

private:
    std::array<uint32_t, 256> met_{};
};

// The element a node stands in: its place, and whether it already had the
// child that the model reads only once there.
struct XmlParent {
    XmlPlace place = kXmlNotRead;
    bool onceTaken = false;
};

// The place of a child named element in parent (with places null, none);
// once tells that the parent reads no other such child after it. With
// tally, an element beyond the most the model reads at its place stands
// nowhere it reads (and its parent still reads no other).
inline XmlPlace ChildPlace(const XmlModelPlaces* places, XmlParent parent, std::string_view element,
                           bool& once, const XmlPlaceTally* tally = nullptr) {
    once = false;
    if (!places || parent.place == kXmlNotRead)
        return kXmlNotRead;
    const XmlPlace place = places->child(parent.place, element, once);
    if (once && parent.onceTaken) {
        once = false;
        return kXmlNotRead;
    }
    if (place != kXmlNotRead && tally && !tally->Reads(*places, place))
        return kXmlNotRead;
    return place;
}

class XmlValueScanner {
public:
    // Reads from the start of a node (text, or the tag it is about) in
    // parent: of the tags it meets only the first, a start tag there, may
    // have values taken, unless tally (the elements met before the node)
    // has its place full. places null: no value is taken.
    XmlValueScanner(const XmlModelPlaces* places, XmlParent parent, const XmlPlaceTally* tally = nullptr)
        : places_(places), tally_(tally), parent_(parent) {}

    // The bytes of piece, which continues what came before, that stand
    // outside the values taken (their quotes count). A default namespace
    // declared in the tag takes the element out of the model's reading:
    // the bytes of its values not counted before are then counted.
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
    void StartTag(char first);

    const XmlModelPlaces* places_;
    const XmlPlaceTally* tally_;
    XmlParent parent_;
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
    // The tag's element as the model reads it, once its name is read.
    XmlPlace place_ = kXmlNotRead;
    bool tagSeen_ = false;   // a tag has started
    bool firstTag_ = false;  // the current tag is the node's start tag
    // The bytes of values not counted in the current tag, and those to be
    // counted after all.
    uint64_t exempt_ = 0;
    uint64_t owed_ = 0;
};

}  // namespace km
