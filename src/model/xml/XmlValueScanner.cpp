/*
 * Counts, piece by piece, every byte of an XML text except those inside attribute values the model
 * takes. Counted scans whole runs of text, tag and value quickly and hands single marks to Step,
 * which moves among text, markup openings, comments, CDATA, instructions, declarations and tags.
 * TagStep and the name helpers read a tag's element and attribute names into short fixed buffers.
 * Only the node's first start tag asks ChildPlace and the places' takes whether a value is left
 * uncounted. A default namespace met later in that tag moves the bytes held in exempt_ to owed_,
 * which Counted adds at its end.
 */
#include "model/xml/XmlValueScanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace km {

namespace {

constexpr char kCDataOpening[] = "[CDATA[";
// sizeof includes the terminating zero, so the length is one less.
constexpr uint32_t kCDataOpeningLength = sizeof kCDataOpening - 1;

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// What in a tag is no part of a name.
constexpr auto kTagMarks = [] {
    // Built at compile time so that IsTagMark is a single lookup; any byte not listed, non-ASCII
    // included, can belong to a name.
    std::array<bool, 256> marks{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '"', '\'', '=', '/', '>', '<'})
        marks[c] = true;
    return marks;
}();

bool IsTagMark(char c) {
    return kTagMarks[static_cast<unsigned char>(c)];
}

}  // namespace

// Copies what fits and marks the name cut if anything was dropped: with a 30-byte name, 24 bytes
// are kept and cut is set, so View is empty and matches no attribute.
void XmlValueScanner::ShortName::Add(const char* data, size_t n) {
    const size_t room = kMax - length;
    std::memcpy(text + length, data, std::min(n, room));
    length += std::min(n, room);
    cut = cut || n > room;
}

uint64_t XmlValueScanner::Counted(std::string_view piece) {
    uint64_t counted = 0;
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        // Runs of text, of a tag and of a value at once, each with what
        // ends it.
        const char* start = p;
        switch (state_) {
            case State::Text:
                // A '<' is consumed and counted here, leaving the state in Open for the next byte.
                while (p < end && *p != '<')
                    ++p;
                if (p < end) {
                    ++p;
                    state_ = State::Open;
                }
                counted += static_cast<uint64_t>(p - start);
                break;
            case State::Tag:
                p = Tag(p, end);
                counted += static_cast<uint64_t>(p - start);
                break;
            case State::Value:
                // A value ends at its quote (or at a '<', which no value
                // holds: the parser's complaint).
                while (p < end && *p != quote_ && *p != '<')
                    ++p;
                // A taken value's bytes go to exempt_ instead of the count, so a later xmlns in
                // the same tag can still make them owed.
                if (valueTaken_)
                    exempt_ += static_cast<uint64_t>(p - start);
                else
                    counted += static_cast<uint64_t>(p - start);
                // The closing quote, or a '<', is counted and passed to Step, which leaves the
                // Value state.
                if (p < end) {
                    Step(*p++);
                    ++counted;
                }
                break;
            default:
                Step(*p++);
                ++counted;
                break;
        }
    }
    // Bytes owed since the last call are added once and cleared.
    counted += owed_;
    owed_ = 0;
    return counted;
}

// Whole runs of name bytes go in at once and each mark goes through TagStep; the loop ends when a
// mark leaves the Tag state, as a quote or '>' does.
const char* XmlValueScanner::Tag(const char* p, const char* end) {
    while (p < end && state_ == State::Tag) {
        const char* name = p;
        while (p < end && !IsTagMark(*p))
            ++p;
        AddToName(name, static_cast<size_t>(p - name));
        if (p < end)
            TagStep(*p++);
    }
    return p;
}

void XmlValueScanner::AddToName(const char* data, size_t n) {
    // An empty run neither adds nor starts a name, so after two marks in a row name_ still holds
    // the previous name.
    if (n == 0)
        return;
    // The first byte of a new name clears the buffer; until then name_ keeps the last name, which
    // '=' needs.
    if (!inName_) {
        name_.Clear();
        inName_ = true;
    }
    name_.Add(data, n);
}

// A name ends: the tag's first is its element's.
void XmlValueScanner::EndName() {
    if (!inName_)
        return;
    inName_ = false;
    // Only a tag's first name is its element; the names after it are attributes.
    if (!elementRead_) {
        element_ = name_;
        elementRead_ = true;
        bool once = false;
        // Only the node's own start tag gets a place; any later tag keeps kXmlNotRead, so none of
        // its values is taken.
        if (firstTag_)
            place_ = ChildPlace(places_, parent_, element_.View(), once, tally_);
    }
}

// A tag starts with first, the character after its '<'.
void XmlValueScanner::StartTag(char first) {
    state_ = State::Tag;
    element_.Clear();
    attribute_.Clear();
    inName_ = false;
    elementRead_ = false;
    // Resets per-tag state; tagSeen_ is never reset, so only the first tag the scanner meets can
    // be the node's start tag.
    exempt_ = 0;
    place_ = kXmlNotRead;
    // Only the node's own tag stands in parent, and only a start tag has
    // values.
    firstTag_ = !tagSeen_ && first != '/';
    tagSeen_ = true;
    TagStep(first);
}

void XmlValueScanner::TagStep(char c) {
    if (!IsTagMark(c)) {
        AddToName(&c, 1);
        return;
    }
    EndName();
    if (c == '=') {
        // '=' makes the name just read the attribute whose value follows.
        attribute_ = name_;
        // A default namespace: the element is none the model reads.
        if (attribute_.View() == "xmlns" && place_ != kXmlNotRead) {
            place_ = kXmlNotRead;
            // The values already left out in this tag become owed: a 500-byte taken value before
            // xmlns adds 500 to the count.
            owed_ += exempt_;
            exempt_ = 0;
        }
    } else if (IsQuote(c)) {
        quote_ = c;
        // A value is taken only once the element's name is read, the element stands where the
        // model reads it, and the places take that attribute.
        valueTaken_ = elementRead_ && place_ != kXmlNotRead && places_->takes(place_, attribute_.View());
        state_ = State::Value;
    } else if (c == '>') {
        state_ = State::Text;
    } else if (c == '<') {
        state_ = State::Open;  // the parser's complaint
    }
}

void XmlValueScanner::Step(char c) {
    switch (state_) {
        case State::Text:
            if (c == '<')
                state_ = State::Open;
            return;
        case State::Open:
            // After "<!", the next bytes tell a comment ("--") or CDATA ("[CDATA[") from a
            // declaration.
            if (c == '!') {
                state_ = State::Bang;
                run_ = 0;
                cdata_ = false;
                return;
            }
            if (c == '?') {
                state_ = State::Instruction;
                run_ = 0;
                return;
            }
            StartTag(c);
            return;
        case State::Bang:
            if (run_ == 0 && c == '[')
                cdata_ = true;
            // In "<!--" the two '-' bring run_ to 2 and the state to Comment; in "<!-x" the 'x'
            // falls through to Declaration.
            if (!cdata_ && c == '-') {
                state_ = ++run_ == 2 ? State::Comment : State::Bang;
                if (state_ == State::Comment)
                    run_ = 0;
                return;
            }
            if (cdata_ && c == kCDataOpening[run_]) {
                state_ = ++run_ == kCDataOpeningLength ? State::CData : State::Bang;
                if (state_ == State::CData)
                    run_ = 0;
                return;
            }
            // Any other byte, including one that breaks off a partial match, starts a declaration,
            // and the same byte is then read as part of it.
            state_ = State::Declaration;
            Step(c);
            return;
        case State::Comment:
        case State::CData: {
            const char closing = state_ == State::Comment ? '-' : ']';
            // run_ counts the closing characters just before; '>' after two or more ends the
            // section, so "--->" ends a comment too.
            if (c == '>' && run_ >= 2)
                state_ = State::Text;
            run_ = c == closing ? run_ + 1 : 0;
            return;
        }
        case State::Instruction:
            // run_ is 1 only right after a '?', so the instruction ends at "?>".
            if (c == '>' && run_ == 1)
                state_ = State::Text;
            run_ = c == '?' ? 1 : 0;
            return;
        case State::Tag: TagStep(c); return;
        case State::Declaration:
            if (IsQuote(c)) {
                quote_ = c;
                state_ = State::Literal;
            } else if (c == '>') {
                state_ = State::Text;
            } else if (c == '<') {
                // An internal subset holds comments and instructions.
                state_ = State::Open;
            }
            return;
        case State::Literal:
            if (c == quote_)
                state_ = State::Declaration;
            return;
        case State::Value:
            // Leaving a value clears the attribute name, so a value with no '=' before it is not
            // tied to the previous attribute.
            attribute_.Clear();
            if (c == quote_)
                state_ = State::Tag;
            else if (c == '<')
                state_ = State::Open;
            return;
    }
}

}  // namespace km
