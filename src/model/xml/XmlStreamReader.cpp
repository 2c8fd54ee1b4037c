#include "model/xml/XmlStreamReader.h"

#include <libxml/xmlreader.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Base64.h"
#include "core/FileMessageDetail.h"
#include "core/GuidText.h"
#include "core/TextEncoding.h"
#include "model/Project.h"
#include "model/SelectionPath.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlEventNodes.h"
#include "model/xml/XmlKeptContent.h"
#include "model/xml/XmlTextDecoder.h"
#include "model/xml/XmlTextOut.h"
#include "model/xml/XmlValueScanner.h"
#include "model/xml/XmlValues.h"

namespace km {

namespace {

// Day data that a read adds to bring a file in line with its calendars: a
// fixed amount plus a share per element read so far, so that a small file
// cannot make the reader allocate without bound (a few task elements
// against a calendar of many work days).
constexpr uint64_t kBaseAllowance = uint64_t{64} << 20;
constexpr uint64_t kAllowancePerElement = 64;

// Unknown content kept: a fixed amount plus a multiple of the bytes given,
// enough for a compressed file whose every element carries something new,
// yet a small file that inflates to hundreds of megabytes of unknown
// elements ends early.
constexpr uint64_t kBaseKept = uint64_t{32} << 20;
constexpr uint64_t kKeptPerGivenByte = 8;
// What a kept entry costs beyond its text.
constexpr uint64_t kKeptEntryCost = 64;

// The reader's words for its own bounds and for bytes it cannot take as text.
constexpr const char* kTooMuchUnknown = "more unknown content than a project of this size may hold";
constexpr const char* kUnreadableText = "the bytes are no text the reader takes";

struct Failed {
    int code;
    // The whole text was parsed: it is XML, only no project of ours.
    bool wellFormed = false;
    // What stopped the read, when the reader knows better than the parser.
    std::string text;
};

// The push parser looks a node whose end it has not seen yet (a start tag
// with its attributes, a comment, a CDATA section, an instruction) over
// again from its start for every piece that may end it: a value of tens of
// megabytes, or of a few with many '>', would take quadratic time. Such a
// node sends the read to libxml2's pull parser instead (XmlEventNodes.h).
// The longest node left to the push parser, in the parser's UTF-8: a
// margin below its own limit of ten million bytes.
constexpr uint64_t kDefaultLongNodeBytes = uint64_t{9} << 20;

std::atomic<uint64_t> longNodeBytes{kDefaultLongNodeBytes};

uint64_t KeptBudget(uint64_t givenBytes) {
    return kBaseKept + kKeptPerGivenByte * givenBytes;
}

// Where the reader below reads an element: each place is the parent of the
// next, from the document down. Only the values it takes there into the
// model as text, of whatever length the writer wrote (a pasted log in a
// description, a name), are held whole by the pull parser without being
// charged (XmlNodeMeasure.h); the same names elsewhere (a <story> inside
// a task's <day>, which the reader passes over) are charged as any
// content. A reader that comes to take another element or attribute lists
// it here.
enum ModelPlace : XmlPlace {
    kRootPlace = kXmlDocument + 1,
    kProjectPlace,
    kIterationPlace,
    kResourcePlace,
    kStoryPlace,
    kRtfPlace,
    kTaskPlace,
    kAssignedToPlace,
    kUserPlace,
    kEmailPlace,
    kWorkTypePlace,
    kSelectedNodePlace,
};

XmlPlace ModelChildPlace(XmlPlace parent, std::string_view element, bool& once) {
    static constexpr struct {
        XmlPlace parent;
        std::string_view element;
        XmlPlace place;
        bool once;  // only the first such child: a second <project> ends the read
    } kChildren[] = {
        {kXmlDocument, "kestrelmonde", kRootPlace, false},
        {kRootPlace, "project", kProjectPlace, true},
        {kProjectPlace, "iteration", kIterationPlace, false},
        {kProjectPlace, "user", kUserPlace, false},
        {kProjectPlace, "email", kEmailPlace, false},
        {kProjectPlace, "workType", kWorkTypePlace, false},
        {kProjectPlace, "selectedNode", kSelectedNodePlace, false},
        // The chain of selected nodes goes on in the first child only.
        {kSelectedNodePlace, "selectedNode", kSelectedNodePlace, true},
        {kIterationPlace, "story", kStoryPlace, false},
        {kIterationPlace, "resource", kResourcePlace, false},
        {kStoryPlace, "task", kTaskPlace, false},
        {kStoryPlace, "rtf", kRtfPlace, false},
        {kTaskPlace, "assignedTo", kAssignedToPlace, false},
    };
    for (const auto& child : kChildren) {
        if (child.parent == parent && child.element == element) {
            once = child.once;
            return child.place;
        }
    }
    return kXmlNotRead;
}

bool ModelTakesValue(XmlPlace place, std::string_view attribute) {
    static constexpr struct {
        XmlPlace place;
        std::string_view attribute;
    } kTaken[] = {
        {kProjectPlace, "name"},
        {kProjectPlace, "serverDocumentName"},
        {kIterationPlace, "name"},
        {kResourcePlace, "name"},
        {kResourcePlace, "encryptedRate"},
        {kStoryPlace, "shortName"},
        {kStoryPlace, "name"},
        {kStoryPlace, "description"},
        {kRtfPlace, "data"},
        {kTaskPlace, "name"},
        {kTaskPlace, "description"},
        {kAssignedToPlace, "name"},
        {kUserPlace, "login"},
        {kEmailPlace, "address"},
        {kWorkTypePlace, "name"},
        {kSelectedNodePlace, "name"},
    };
    return std::any_of(std::begin(kTaken), std::end(kTaken), [&](const auto& taken) {
        return taken.place == place && taken.attribute == attribute;
    });
}

// The remembered selection keeps its first names only: a later one's value
// is taken and dropped (ReadSelectedNodes), so it is charged as any
// content.
uint32_t ModelReadsAtMost(XmlPlace place) {
    return place == kSelectedNodePlace ? static_cast<uint32_t>(kMaxSelectionPathNames) : 0;
}

constexpr XmlModelPlaces kModelPlaces = {ModelChildPlace, ModelTakesValue, ModelReadsAtMost};

// Hands the source's bytes to the parser, inflating them on the way and
// turning a text in an encoding whose bytes are not ASCII's into UTF-8
// (XmlTextDecoder.h), and refuses any declaration of a document type's
// internal subset (entity, element, attribute list, notation) before the
// parser sees it: project files declare none. Without the parser's limits (values may be large)
// an entity's expansion would be unbounded, and libxml2 stores the other
// declarations whole and takes quadratic time over many of them (two
// million element declarations in 5 MB of gzip: 3 minutes, 600 MB).
class SourceStream {
public:
    explicit SourceStream(const XmlReadSource& source) : source_(source) {
        if (source.kind != XmlReadSource::Kind::Plain) {
            if (source.bytes.size() > UINT_MAX) {
                Fail(ReaderWords("the compressed file is larger than 4 GB"));
                return;
            }
            const int bits = source.kind == XmlReadSource::Kind::Gzip ? 15 + 16 : 15;
            inflating_ = inflateInit2(&zs_, bits) == Z_OK;
            if (!inflating_) {
                outOfMemory_ = true;
                Fail(ReaderWords("out of memory"));
            }
            zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.bytes.data()));
            zs_.avail_in = static_cast<uInt>(source.bytes.size());
        }
        ReadHead();
    }
    ~SourceStream() {
        if (inflating_)
            inflateEnd(&zs_);
    }
    SourceStream(const SourceStream&) = delete;
    SourceStream& operator=(const SourceStream&) = delete;

    static int Read(void* context, char* buffer, int length) {
        auto* self = static_cast<SourceStream*>(context);
        const int n = self->Next(buffer, length);
        if (n < 0) {
            self->Fail(ReaderWords(kUnreadableText));
            return -1;
        }
        // No XML text holds a zero byte; the pull parser would take one for
        // the text's end where the streaming parser fails.
        if (n > 0 && std::memchr(buffer, 0, static_cast<size_t>(n))) {
            self->Fail(ReaderWords("the text holds a zero byte"));
            return -1;
        }
        if (!self->Screen(buffer, n)) {
            self->Fail(
                ReaderWords("the text declares entities or elements of its own, which no project file does"));
            return -1;
        }
        return n;
    }

    bool Failed() const { return failed_; }
    // Why the bytes could not be taken as text: the first failure's words.
    const std::string& FailureText() const { return failure_; }
    // The parser is to read UTF-8 and ignore the encoding declared.
    bool Utf8Forced() const { return decoder_.Transcoding(); }
    // The push parser met one of its own size or depth limits, which the
    // pull parser does without (within this reader's bounds).
    void HitParserLimit() { tooLong_ = true; }
    // The parser's first complaint, with its line: why a read that broke
    // off did.
    void NoteParserError(int line, std::string_view message) {
        if (parserError_.empty())
            parserError_ = ReaderWordsArgs(
                "line %1%: %2%", {static_cast<long long>(line),
                                  Utf8ToWide(message.substr(0, message.find_last_not_of("\n") + 1))});
    }
    const std::string& ParserError() const { return parserError_; }

    bool TooLong() const { return tooLong_; }
    // The bytes gave out for want of memory to inflate them.
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // The first failure's words stand.
    void Fail(std::string why) {
        if (!failed_)
            failure_ = std::move(why);
        failed_ = true;
    }

    // The first bytes, which tell the encoding.
    void ReadHead() {
        if (failed_)
            return;
        head_.resize(kXmlHeadBytes);
        size_t have = 0;
        while (have < head_.size()) {
            const int n = Fill(head_.data() + have, static_cast<int>(head_.size() - have));
            if (n < 0) {
                Fail(ReaderWords(kUnreadableText));
                return;
            }
            if (n == 0)
                break;
            have += static_cast<size_t>(n);
        }
        head_.resize(have);
        if (!decoder_.Start(head_))
            Fail(ReaderWords("the text is in an encoding the reader does not take"));
    }

    // The source's bytes: the head first, then the rest.
    int Raw(char* buffer, int length) {
        if (headUsed_ < head_.size()) {
            const size_t n = std::min(head_.size() - headUsed_, static_cast<size_t>(length));
            std::memcpy(buffer, head_.data() + headUsed_, n);
            headUsed_ += n;
            return static_cast<int>(n);
        }
        return Fill(buffer, length);
    }

    // The text as the parser is to read it.
    int Next(char* buffer, int length) {
        if (failed_ || length <= 0)
            return failed_ ? -1 : 0;
        if (!decoder_.Transcoding())
            return Raw(buffer, length);
        while (decodedUsed_ == decoded_.size()) {
            if (rawEnded_)
                return 0;
            char raw[1 << 14];
            const int n = Raw(raw, sizeof raw);
            if (n < 0)
                return -1;
            rawEnded_ = n == 0;
            decoded_.clear();
            decodedUsed_ = 0;
            if (!decoder_.Decode(std::string_view(raw, static_cast<size_t>(n)), rawEnded_, decoded_)) {
                Fail(ReaderWords("the text holds bytes its encoding does not allow"));
                return -1;
            }
        }
        const size_t n = std::min(decoded_.size() - decodedUsed_, static_cast<size_t>(length));
        std::memcpy(buffer, decoded_.data() + decodedUsed_, n);
        decodedUsed_ += n;
        return static_cast<int>(n);
    }

    int Fill(char* buffer, int length) {
        if (failed_ || length <= 0)
            return failed_ ? -1 : 0;
        if (source_.kind == XmlReadSource::Kind::Plain) {
            const size_t n = std::min(source_.bytes.size() - offset_, static_cast<size_t>(length));
            std::memcpy(buffer, source_.bytes.data() + offset_, n);
            offset_ += n;
            return static_cast<int>(n);
        }
        if (ended_)
            return 0;
        zs_.next_out = reinterpret_cast<Bytef*>(buffer);
        zs_.avail_out = static_cast<uInt>(length);
        while (zs_.avail_out > 0) {
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                // Concatenated gzip members read as one text, as gzip does.
                if (source_.kind == XmlReadSource::Kind::Gzip && zs_.avail_in >= 2 &&
                    zs_.next_in[0] == 0x1F && zs_.next_in[1] == 0x8B && inflateReset(&zs_) == Z_OK)
                    continue;
                ended_ = true;
                break;
            }
            if (rc == Z_BUF_ERROR && zs_.avail_in == 0) {
                Fail(ReaderWordsArgs(
                    "the compressed data is cut short at byte %1% of %2%",
                    {static_cast<long long>(zs_.total_in), static_cast<long long>(source_.bytes.size())}));
                return -1;
            }
            if (rc != Z_OK) {
                outOfMemory_ = rc == Z_MEM_ERROR;
                Fail(rc == Z_MEM_ERROR ? ReaderWords("out of memory")
                                       : ReaderWordsArgs("the compressed data is damaged at byte %1% of %2%",
                                                         {static_cast<long long>(zs_.total_in),
                                                          static_cast<long long>(source_.bytes.size())}));
                return -1;
            }
        }
        const size_t n = static_cast<size_t>(length) - zs_.avail_out;
        produced_ += n;
        if (produced_ > source_.inflateLimit) {
            Fail(ReaderWordsArgs("the compressed data inflates to more than %1% bytes",
                                 {static_cast<long long>(source_.inflateLimit)}));
            return -1;
        }
        return static_cast<int>(n);
    }

    // False at a "<!" followed by a declaration's keyword, across reads.
    bool Screen(const char* data, int n) {
        const char* p = data;
        const char* const end = data + n;
        for (;;) {
            while (p < end && (afterLess_ || keywordLength_ >= 0)) {
                if (!Step(*p++))
                    return false;
            }
            if (p == end)
                return true;
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
            if (!p)
                return true;
            ++p;
            afterLess_ = true;
        }
    }

    bool Step(char c) {
        if (keywordLength_ >= 0) {
            if (c >= 'A' && c <= 'Z' && keywordLength_ < kKeywordMax) {
                keyword_[keywordLength_++] = c;
                const std::string_view word(keyword_, static_cast<size_t>(keywordLength_));
                return word != "ENTITY" && word != "ELEMENT" && word != "ATTLIST" && word != "NOTATION";
            }
            keywordLength_ = -1;
        } else if (afterLess_ && c == '!') {
            afterLess_ = false;
            keywordLength_ = 0;
            return true;
        }
        afterLess_ = c == '<';
        return true;
    }

    const XmlReadSource& source_;
    XmlTextDecoder decoder_;
    std::string head_;
    size_t headUsed_ = 0;
    std::string decoded_;
    size_t decodedUsed_ = 0;
    bool rawEnded_ = false;
    z_stream zs_{};
    size_t offset_ = 0;
    uint64_t produced_ = 0;
    static constexpr int kKeywordMax = 8;
    char keyword_[kKeywordMax] = {};
    int keywordLength_ = -1;  // -1 unless letters after "<!" are being read
    bool afterLess_ = false;
    bool inflating_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool tooLong_ = false;
    bool outOfMemory_ = false;
    std::string failure_;
    std::string parserError_;
};

bool Is(const char* name, const char* wanted) {
    return std::strcmp(name, wanted) == 0;
}

bool ParseFlag(const char* value) {
    return std::strcmp(value, "1") == 0 || xmlStrcasecmp(reinterpret_cast<const xmlChar*>(value),
                                                         reinterpret_cast<const xmlChar*>("true")) == 0;
}

// The iteration's passed-day count for a track date it does not hold yet.
uint64_t PassedDayCount(const std::vector<Date>& workDay, Date trackDate) {
    uint64_t count = 0;
    for (Date date : workDay) {
        if (CompareDates(trackDate, date) > 0)
            break;
        ++count;
    }
    return count;
}

// Builds the model from the nodes of a file as libxml2's streaming reader
// would report them, from the push parser (XmlPushNodes) or from the pull
// parser (XmlEventNodes).
template <class Nodes>
class Reader {
public:
    Reader(Nodes& nodes, Project& project, XmlKeptDocument& kept, uint64_t givenBytes)
        : n_(nodes), project_(project), kept_(kept), keptLeft_(KeptBudget(givenBytes)) {}

    void Run();

private:
    // ---- The reader ----

    int ReadNode() { return n_.Read(); }

    void Advance() {
        const int rc = ReadNode();
        if (rc != 1)
            throw Failed{kXmlReadNoProject, false, {}};
        ++elementsSeen_;
        if (n_.Depth() > kMaxXmlDepth)
            throw Failed{kXmlReadNoProject, false, ReaderWords("elements nested too deep")};
    }
    int Type() const { return n_.Type(); }
    int Depth() const { return n_.Depth(); }
    const char* Name() const { return n_.Name(); }
    bool IsPlainElement() const { return n_.IsPlain(); }

    // Calls onChild(type, name) for each child node of the current element
    // other than blank text; onChild consumes an element child whole.
    template <class OnChild>
    void Children(const OnChild& onChild) {
        if (n_.IsEmptyElement())
            return;
        const int depth = Depth();
        for (;;) {
            Advance();
            const int type = Type();
            if (type == XML_READER_TYPE_END_ELEMENT && Depth() == depth)
                return;
            if (type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)
                continue;
            onChild(type, type == XML_READER_TYPE_ELEMENT && IsPlainElement() ? Name() : "");
        }
    }

    // Consumes the current element whole.
    void Skip() {
        if (n_.IsEmptyElement())
            return;
        const int depth = Depth();
        do
            Advance();
        while (!(Type() == XML_READER_TYPE_END_ELEMENT && Depth() == depth));
    }

    // Hands each attribute to onAttribute(name, value), which answers
    // whether it knows it; an element with one it does not know keeps its
    // layout in shadow.
    template <class OnAttribute>
    void Attributes(XmlKeptElement* shadow, const OnAttribute& onAttribute) {
        bool unknown = false;
        known_.clear();
        for (bool more = n_.FirstAttribute(); more; more = n_.NextAttribute()) {
            const bool known = n_.IsPlain() && onAttribute(Name(), n_.Value());
            if (!shadow)
                continue;
            unknown = unknown || !known;
            known_.push_back(known);
        }
        if (unknown)
            KeepAttributes(*shadow);
        n_.ToElement();
    }

    // The element's attributes in file order, known ones by name only: made
    // only for the rare element that has an unknown one. Each is charged
    // before it is copied.
    void KeepAttributes(XmlKeptElement& shadow) {
        std::vector<XmlKeptAttribute> layout;
        size_t i = 0;
        for (bool more = n_.FirstAttribute(); more; more = n_.NextAttribute(), ++i) {
            const std::string_view name = Name();
            const std::string_view value = known_[i] ? std::string_view() : n_.Value();
            Charge(kKeptEntryCost + name.size() + value.size());
            layout.push_back({std::string(name), std::string(value), known_[i]});
        }
        shadow.attributes = std::move(layout);
    }

    // The value of the attribute handed to onAttribute, for the model: a
    // long one is moved out of its batch, not copied once more.
    std::string Take() { return n_.TakeValue(); }

    // The "id" of a deleted-object element: absent or blank, a new GUID.
    Guid ReadDeletedId() {
        std::string text;
        Attributes(nullptr, [&](const char* n, const char* v) { return Is(n, "id") && (text = v, true); });
        return StringToGuid(text);
    }

    void Charge(uint64_t bytes) {
        if (bytes > keptLeft_)
            throw Failed{kXmlReadNoProject, false, ReaderWords(kTooMuchUnknown)};
        keptLeft_ -= bytes;
    }

    void Spend(uint64_t bytes) {
        const uint64_t allowance = kBaseAllowance + kAllowancePerElement * elementsSeen_;
        if (bytes > allowance || spent_ > allowance - bytes)
            throw Failed{kXmlReadNoProject, false, ReaderWords(kTooMuchUnknown)};
        spent_ += bytes;
    }

    // Serializes the current node, and for an element everything in it,
    // onto out: each node as this writer would write it, on one line.
    void KeepNode(std::string& out) {
        const size_t before = out.size();
        const int base = Depth();
        for (;;) {
            const int type = Type();
            bool done = Depth() == base;
            switch (type) {
                case XML_READER_TYPE_ELEMENT: {
                    out += '<';
                    out += Name();
                    for (bool more = n_.FirstAttribute(); more; more = n_.NextAttribute()) {
                        out += ' ';
                        out += Name();
                        out += "=\"";
                        AppendEscapedAttribute(out, n_.Value());
                        out += '"';
                    }
                    n_.ToElement();
                    if (n_.IsEmptyElement()) {
                        out += "/>";
                    } else {
                        out += '>';
                        done = false;
                    }
                    break;
                }
                case XML_READER_TYPE_END_ELEMENT:
                    out += "</";
                    out += Name();
                    out += '>';
                    break;
                case XML_READER_TYPE_TEXT: {
                    std::string_view text = n_.Value();
                    if (Depth() == base) {
                        // Text straight inside a known element is laid out on a
                        // line of its own; the blanks around it are layout only,
                        // and kept they would grow with every save.
                        const size_t first = text.find_first_not_of(" \t\r\n");
                        text = first == std::string_view::npos
                                   ? std::string_view()
                                   : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
                    }
                    AppendEscapedText(out, text);
                    break;
                }
                case XML_READER_TYPE_CDATA:
                    out += "<![CDATA[";
                    out += n_.Value();
                    out += "]]>";
                    break;
                case XML_READER_TYPE_COMMENT:
                    out += "<!--";
                    out += n_.Value();
                    out += "-->";
                    break;
                case XML_READER_TYPE_PROCESSING_INSTRUCTION:
                    out += "<?";
                    out += Name();
                    if (const char* value = n_.Value(); *value) {
                        out += ' ';
                        out += value;
                    }
                    out += "?>";
                    break;
                default: break;  // blank text and anything the parser reports besides
            }
            if (out.size() - before > keptLeft_)
                throw Failed{kXmlReadNoProject, false, ReaderWords(kTooMuchUnknown)};
            if (done)
                break;
            Advance();
        }
        Charge(kKeptEntryCost + out.size() - before);
    }

    // Keeps a child node that is not known in parent, after anchor.
    void KeepChild(XmlKeptElement& parent, const std::string& anchor) {
        if (parent.children.empty() || parent.children.back().anchor != anchor)
            parent.children.push_back({anchor, std::string()});
        else
            parent.children.back().xml += '\0';
        KeepNode(parent.children.back().xml);
    }

    // Each keyed child's shadow is filed under its key and its place among
    // the children of that key, so that repeated keys find their own.
    struct KeyedChildren {
        explicit KeyedChildren(XmlKeptElement& kept) : parent(kept) {}

        XmlKeptElement& parent;
        std::unordered_map<std::string, uint32_t> seen;
        std::string anchor = kKeptAtStart;

        // The key of the next child of this key, with its place.
        std::string Next(const char* element, const std::string& key) {
            std::string full = KeptKey(element, key);
            full += '\t';
            full += std::to_string(seen[KeptKey(element, key)]++);
            return full;
        }
        void File(const std::string& key, std::unique_ptr<XmlKeptElement> shadow) {
            anchor = key;
            if (!shadow->Empty())
                parent.keyed[key].push_back(std::move(shadow));
        }
        void Group() {
            // Moved in rather than copied over the empty text: GCC 12 at -O3
            // takes the copy for an overlapping one (-Wrestrict).
            if (anchor == kKeptAtStart)
                anchor = std::string(kKeptAfterGroups);
        }
    };

    // ---- The project's elements ----

    void ReadDocument();
    void ReadProject();
    void ReadIteration(Iteration& iteration, XmlKeptElement& shadow);
    void ReadResource(Resource& resource, XmlKeptElement& shadow);
    void ReadStory(Story& story, XmlKeptElement& shadow);
    void ReadTask(Task& task, XmlKeptElement& shadow);
    void ReadSelectedNodes();

    // Day data of the iteration being read, put in place at its end.
    struct PendingPassed {
        int32_t day = 0;
        int32_t values[4] = {};
    };
    struct PendingManDay {
        Resource* resource;
        bool tracked;
        int32_t index;
        float quantity;
    };
    struct PendingDay {
        Task* task;
        int32_t index;
        float values[3];
    };

    Nodes& n_;
    Project& project_;
    std::vector<PendingPassed> pendingPassed_;
    std::vector<PendingManDay> pendingManDays_;
    std::vector<PendingDay> pendingDays_;
    XmlKeptDocument& kept_;
    uint64_t keptLeft_;
    uint64_t elementsSeen_ = 0;
    uint64_t spent_ = 0;
    // Per attribute of the element being read, whether it was known.
    std::vector<bool> known_;
    // Why the text, XML or not, holds no project of ours; empty while it may.
    std::string noProject_;
};

template <class Nodes>
void Reader<Nodes>::Run() {
    // Before the root: comments and instructions are kept.
    for (;;) {
        Advance();
        const int type = Type();
        if (type == XML_READER_TYPE_ELEMENT)
            break;
        if (type == XML_READER_TYPE_COMMENT || type == XML_READER_TYPE_PROCESSING_INSTRUCTION) {
            kept_.beforeRoot.emplace_back();
            KeepNode(kept_.beforeRoot.back());
        }
    }
    // A document of another kind ends the read at its root: whatever
    // follows would only cost time and memory (a root of names of
    // megabytes each).
    if (!IsPlainElement() || !Is(Name(), "kestrelmonde"))
        throw Failed{kXmlReadNoProject, false,
                     ReaderWordsArgs("the root element is <%1%>, not <kestrelmonde>", {Utf8ToWide(Name())})};
    ReadDocument();
    // After the root, up to the end of the text.
    for (;;) {
        const int rc = ReadNode();
        if (rc == 0)
            break;
        if (rc != 1)
            throw Failed{kXmlReadNoProject, false, {}};
        const int type = Type();
        if (type == XML_READER_TYPE_COMMENT || type == XML_READER_TYPE_PROCESSING_INSTRUCTION) {
            kept_.afterRoot.emplace_back();
            KeepNode(kept_.afterRoot.back());
        }
    }
    if (!noProject_.empty())
        throw Failed{kXmlReadNoProject, true, noProject_};
}

template <class Nodes>
void Reader<Nodes>::ReadDocument() {
    Attributes(&kept_.root, [](const char*, const char*) { return false; });
    bool seenProject = false;
    Children([&](int type, const char* name) {
        if (type == XML_READER_TYPE_ELEMENT && Is(name, "project")) {
            // As at another root: no project follows.
            if (seenProject)
                throw Failed{kXmlReadNoProject, false, ReaderWords("a second <project> element")};
            seenProject = true;
            ReadProject();
            return;
        }
        KeepChild(kept_.root, seenProject ? "project" : kKeptAtStart);
    });
    if (!seenProject)
        noProject_ = ReaderWords("no <project> element");
}

template <class Nodes>
void Reader<Nodes>::ReadProject() {
    Project& p = project_;
    XmlKeptElement& shadow = kept_.project;
    // What an absent attribute reads as, where that is not the reset value
    // (older files and other writers leave such attributes out).
    p.type = 0;
    p.units = 0;
    p.passwordHash = 0;
    Attributes(&shadow, [&](const char* name, const char* value) {
        if (Is(name, "id"))
            p.id = StringToGuid(value);
        else if (Is(name, "name"))
            p.name = Take();
        else if (Is(name, "type"))
            p.type = Is(value, "SCRUM") ? 1 : 0;
        else if (Is(name, "units"))
            p.units = ParseXmlInt(value);
        else if (Is(name, "passwordHash"))
            p.passwordHash = ParseXmlInt(value);
        else if (Is(name, "projectLastActiveIndex"))
            p.projectLastActiveIndex = ParseXmlInt(value);
        else if (Is(name, "iterationLastActiveIndex"))
            p.iterationLastActiveIndex = ParseXmlInt(value);
        else if (Is(name, "storyLastActiveIndex"))
            p.storyLastActiveIndex = ParseXmlInt(value);
        else if (Is(name, "taskLastActiveIndex"))
            p.taskLastActiveIndex = ParseXmlInt(value);
        else if (Is(name, "serverDocumentName"))
            p.serverDocumentName = Take();
        else if (Is(name, "serverTimestamp"))
            p.serverTimestamp = ParseXmlInt64(value);
        else if (Is(name, "xmlVersion")) {
            if (ParseXmlInt(value) > 1)
                throw Failed{kXmlReadNewerVersion, false,
                             ReaderWordsArgs("xmlVersion %1% is newer than 1", {Utf8ToWide(value)})};
        } else if (!Is(name, "version"))
            return false;
        return true;
    });
    p.deletedIteration.clear();
    std::unordered_set<std::string> users(p.user.begin(), p.user.end());
    std::unordered_set<std::string> emails(p.email.begin(), p.email.end());
    const auto appendUnique = [](std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                                 std::string text) {
        if (seen.insert(text).second)
            list.push_back(std::move(text));
    };
    KeyedChildren keyed(shadow);
    Children([&](int type, const char* name) {
        if (type != XML_READER_TYPE_ELEMENT || !*name) {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        if (Is(name, "iteration")) {
            auto element = std::make_unique<XmlKeptElement>();
            // The id is read with the other attributes.
            IterationPtr iteration = p.AddIterationWithGuid(Guid());
            ReadIteration(*iteration, *element);
            keyed.File(keyed.Next("iteration", GuidToString(iteration->id)), std::move(element));
            return;
        }
        keyed.Group();
        if (Is(name, "user")) {
            std::string login;
            Attributes(nullptr,
                       [&](const char* n, const char*) { return Is(n, "login") && (login = Take(), true); });
            appendUnique(p.user, users, login);
        } else if (Is(name, "email")) {
            std::string address;
            Attributes(nullptr, [&](const char* n, const char*) {
                return Is(n, "address") && (address = Take(), true);
            });
            appendUnique(p.email, emails, address);
        } else if (Is(name, "workType")) {
            WorkType workType;
            int32_t id = 0;
            Attributes(nullptr, [&](const char* n, const char* v) {
                if (Is(n, "name"))
                    workType.name = Take();
                else if (Is(n, "trackable"))
                    workType.trackable = ParseXmlInt(v);
                else if (Is(n, "id"))
                    id = ParseXmlInt(v);
                return true;
            });
            p.workTypes->Add(workType, id);
        } else if (Is(name, "selectedNode")) {
            ReadSelectedNodes();
            return;
        } else if (Is(name, "deletedIteration")) {
            p.deletedIteration.push_back(ReadDeletedId());
        } else {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        Skip();
    });
}

// The chain of selected nodes, one element inside the other: the first
// selectedNode child continues it, anything else in it is passed over.
// Read without recursion, however long the chain.
template <class Nodes>
void Reader<Nodes>::ReadSelectedNodes() {
    const auto readName = [this] {
        std::string name;
        Attributes(nullptr,
                   [&](const char* n, const char*) { return Is(n, "name") && (name = Take(), true); });
        if (project_.selectedNode.size() < kMaxSelectionPathNames)
            project_.selectedNode.push_back(std::move(name));
    };
    readName();
    if (n_.IsEmptyElement())
        return;
    const int outer = Depth();
    int chainDepth = outer;
    bool open = true;  // the deepest chain element may still get its child
    for (;;) {
        Advance();
        const int type = Type();
        const int depth = Depth();
        if (type == XML_READER_TYPE_END_ELEMENT) {
            if (depth == outer)
                return;
            if (depth == chainDepth)
                open = false;
            continue;
        }
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        if (open && depth == chainDepth + 1 && IsPlainElement() && Is(Name(), "selectedNode")) {
            readName();
            if (n_.IsEmptyElement())
                open = false;
            else
                chainDepth = depth;
            continue;
        }
        Skip();
    }
}

template <class Nodes>
void Reader<Nodes>::ReadIteration(Iteration& iteration, XmlKeptElement& shadow) {
    Date trackDate = 0;
    int32_t syncStatus = 0;
    bool hasId = false;
    iteration.length = 0;
    iteration.startDate = 0;
    Attributes(&shadow, [&](const char* name, const char* value) {
        if (Is(name, "id")) {
            iteration.id = StringToGuid(value);
            hasId = true;
        } else if (Is(name, "name"))
            iteration.name = Take();
        else if (Is(name, "no"))
            iteration.no = ParseXmlInt(value);
        else if (Is(name, "length"))
            iteration.length = ParseXmlInt(value);
        else if (Is(name, "startDate"))
            iteration.startDate = ParseXmlInt64(value);
        else if (Is(name, "trackDate"))
            trackDate = ParseXmlInt64(value);
        else if (Is(name, "syncStatus"))
            syncStatus = ParseXmlInt(value);
        else
            return false;
        return true;
    });
    // The object was made without a GUID: one is drawn only where the file
    // has none.
    if (!hasId)
        iteration.id = NewGuid();
    iteration.isNew = false;
    iteration.deletedStory.clear();

    // Everything per day is read against the calendar, which may stand
    // anywhere among the iteration's children: it is gathered first and
    // put in place once the iteration's element ends.
    pendingPassed_.clear();
    pendingManDays_.clear();
    pendingDays_.clear();
    const auto readDate = [this](std::vector<Date>& list) {
        Date date = 0;
        Attributes(nullptr, [&](const char* n, const char* v) {
            return Is(n, "date") && (date = ParseXmlInt64(v), true);
        });
        list.push_back(date);
    };
    KeyedChildren keyed(shadow);
    Children([&](int type, const char* name) {
        if (type != XML_READER_TYPE_ELEMENT || !*name) {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        if (Is(name, "story")) {
            auto element = std::make_unique<XmlKeptElement>();
            StoryPtr story = iteration.AddStoryWithGuid(Guid());
            ReadStory(*story, *element);
            keyed.File(keyed.Next("story", GuidToString(story->id)), std::move(element));
            return;
        }
        if (Is(name, "resource")) {
            auto element = std::make_unique<XmlKeptElement>();
            ResourcePtr resource = iteration.resources->AddResource(std::string(), 0, 0.0f);
            ReadResource(*resource, *element);
            keyed.File(keyed.Next("resource", SafeXmlText(resource->name)), std::move(element));
            return;
        }
        keyed.Group();
        if (Is(name, "workDay")) {
            readDate(iteration.workDay);
        } else if (Is(name, "noWorkDay")) {
            readDate(iteration.noWorkDay);
        } else if (Is(name, "notTrackedDay")) {
            readDate(iteration.notTrackedDay);
        } else if (Is(name, "passedDay")) {
            PendingPassed pending;
            Attributes(nullptr, [&](const char* n, const char* v) {
                static constexpr const char* kNames[] = {"openedBugs", "openedChanges", "closedBugs",
                                                         "closedChanges"};
                if (Is(n, "id"))
                    pending.day = ParseXmlInt(v);
                for (int k = 0; k < 4; ++k) {
                    if (Is(n, kNames[k]))
                        pending.values[k] = ParseXmlInt(v);
                }
                return true;
            });
            pendingPassed_.push_back(pending);
        } else if (Is(name, "deletedStory")) {
            iteration.deletedStory.push_back(ReadDeletedId());
        } else {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        Skip();
    });

    // Putting the day data in place is no change of what was read.
    std::vector<SyncStatus> statuses;
    for (const auto& story : iteration.stories) {
        statuses.push_back(story->syncStatus);
        for (const auto& task : story->tasks)
            statuses.push_back(task->syncStatus);
    }
    Spend(4 * sizeof(int32_t) * PassedDayCount(iteration.workDay, trackDate));
    // The day data is sized here once, not conformed through the track
    // date's setter and then made again.
    iteration.trackDate = trackDate;
    const int passed = iteration.GetPassedDayCount();
    iteration.passedDays->Resize(passed);
    PassedDayList& counts = *iteration.passedDays;
    for (const PendingPassed& pending : pendingPassed_) {
        if (pending.day < 1 || pending.day > passed || pending.day > counts.GetCount())
            continue;
        const size_t i = static_cast<size_t>(pending.day - 1);
        counts.openedBugs[i] = pending.values[0];
        counts.openedChanges[i] = pending.values[1];
        counts.closedBugs[i] = pending.values[2];
        counts.closedChanges[i] = pending.values[3];
    }
    for (const auto& resource : iteration.resources->resources) {
        Spend(sizeof(float) * (iteration.workDay.size() + iteration.notTrackedDay.size()));
        // As if the resource had been added to the whole calendar.
        resource->workDayManDays.clear();
        resource->notTrackedManDays.clear();
        resource->ResizeDays(Resource::kWorkDays, iteration.GetWorkDayCount());
        resource->ResizeDays(Resource::kNotTrackedDays, static_cast<int>(iteration.notTrackedDay.size()));
    }
    for (const PendingManDay& pending : pendingManDays_) {
        std::vector<float>& values =
            pending.tracked ? pending.resource->workDayManDays : pending.resource->notTrackedManDays;
        if (pending.index >= 0 && pending.index < static_cast<int64_t>(values.size()))
            values[static_cast<size_t>(pending.index)] = pending.quantity;
    }
    const bool xp = project_.IsXP();
    for (const auto& story : iteration.stories) {
        for (const auto& task : story->tasks) {
            Spend(sizeof(TaskDayRecord) * static_cast<uint64_t>(std::max(passed, 0)));
            // As a task added to the whole calendar would have them.
            task->days.assign(static_cast<size_t>(std::max(passed, 0)),
                              TaskDayRecord{0.0f, 0.0f, task->estimation});
            task->isNew = false;
        }
    }
    for (const PendingDay& pending : pendingDays_) {
        if (pending.index < 0 || pending.index >= static_cast<int32_t>(pending.task->days.size()))
            continue;
        TaskDayRecord& record = pending.task->days[static_cast<size_t>(pending.index)];
        if (xp) {
            record.done = pending.values[0];
        } else {
            record.doneDuringDay = pending.values[1];
            record.todo = pending.values[2];
        }
    }
    pendingPassed_.clear();
    pendingManDays_.clear();
    pendingDays_.clear();
    size_t k = 0;
    for (const auto& story : iteration.stories) {
        story->syncStatus = statuses[k++];
        for (const auto& task : story->tasks)
            task->syncStatus = statuses[k++];
    }
    iteration.syncStatus = static_cast<SyncStatus>(syncStatus);
}

template <class Nodes>
void Reader<Nodes>::ReadResource(Resource& resource, XmlKeptElement& shadow) {
    Attributes(&shadow, [&](const char* name, const char* value) {
        if (Is(name, "name"))
            resource.name = Take();
        else if (Is(name, "type"))
            resource.type = ParseXmlInt(value);
        else if (Is(name, "rate"))
            resource.SetRate(ParseXmlReal(value));
        else if (Is(name, "encryptedRate"))
            resource.encryptedRate = Take();
        else
            return false;
        return true;
    });
    const auto readManDays = [&](bool tracked) {
        PendingManDay pending{&resource, tracked, 0, 0.0f};
        Attributes(nullptr, [&](const char* n, const char* v) {
            if (Is(n, "index"))
                pending.index = ParseXmlInt(v);
            else if (Is(n, "quantity"))
                pending.quantity = ParseXmlReal(v);
            return true;
        });
        pendingManDays_.push_back(pending);
    };
    KeyedChildren keyed(shadow);
    Children([&](int type, const char* name) {
        if (type == XML_READER_TYPE_ELEMENT && Is(name, "trackedDay")) {
            keyed.Group();
            readManDays(true);
        } else if (type == XML_READER_TYPE_ELEMENT && Is(name, "notTrackedDay")) {
            keyed.Group();
            readManDays(false);
        } else {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        Skip();
    });
}

template <class Nodes>
void Reader<Nodes>::ReadStory(Story& story, XmlKeptElement& shadow) {
    bool rtfSynchronized = false;
    int32_t syncStatus = 0;
    bool hasId = false;
    story.priority = 0;
    Attributes(&shadow, [&](const char* name, const char* value) {
        if (Is(name, "id")) {
            story.id = StringToGuid(value);
            hasId = true;
        } else if (Is(name, "no"))
            story.no = ParseXmlInt(value);
        else if (Is(name, "shortName"))
            story.shortName = Take();
        else if (Is(name, "name"))
            story.name = Take();
        else if (Is(name, "description"))
            story.description = Take();
        else if (Is(name, "priority"))
            story.priority = ParseXmlInt(value);
        else if (Is(name, "rtfSynchronized"))
            rtfSynchronized = ParseFlag(value);
        else if (Is(name, "syncStatus"))
            syncStatus = ParseXmlInt(value);
        else
            return false;
        return true;
    });
    if (!hasId)
        story.id = NewGuid();
    story.isNew = false;
    story.deletedTask.clear();
    KeyedChildren keyed(shadow);
    Children([&](int type, const char* name) {
        if (type != XML_READER_TYPE_ELEMENT || !*name) {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        if (Is(name, "task")) {
            auto element = std::make_unique<XmlKeptElement>();
            TaskPtr task = story.AddTaskWithGuid(Guid());
            ReadTask(*task, *element);
            keyed.File(keyed.Next("task", GuidToString(task->id)), std::move(element));
            return;
        }
        keyed.Group();
        if (Is(name, "rtf")) {
            std::string data;
            Attributes(nullptr,
                       [&](const char* n, const char*) { return Is(n, "data") && (data = Take(), true); });
            if (!data.empty())
                story.rtf = Base64Decode(data);
        } else if (Is(name, "deletedTask")) {
            story.deletedTask.push_back(ReadDeletedId());
        } else {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        Skip();
    });
    story.rtfSynchronized = rtfSynchronized;
    story.syncStatus = static_cast<SyncStatus>(syncStatus);
}

template <class Nodes>
void Reader<Nodes>::ReadTask(Task& task, XmlKeptElement& shadow) {
    int32_t workType = 0;
    bool coding = false;
    int32_t syncStatus = 0;
    bool hasId = false;
    task.changeDate = 0;
    task.startDay = 0;
    Attributes(&shadow, [&](const char* name, const char* value) {
        if (Is(name, "id")) {
            task.id = StringToGuid(value);
            hasId = true;
        } else if (Is(name, "no"))
            task.no = ParseXmlInt(value);
        else if (Is(name, "name"))
            task.name = Take();
        else if (Is(name, "description"))
            task.description = Take();
        else if (Is(name, "change"))
            task.change = ParseFlag(value);
        else if (Is(name, "coding"))
            coding = ParseFlag(value);
        else if (Is(name, "workType"))
            workType = ParseXmlInt(value);
        else if (Is(name, "changeDate"))
            task.changeDate = ParseXmlInt64(value);
        else if (Is(name, "startDay"))
            task.startDay = ParseXmlInt(value);
        else if (Is(name, "estimation"))
            task.estimation = ParseXmlReal(value);
        else if (Is(name, "syncStatus"))
            syncStatus = ParseXmlInt(value);
        else
            return false;
        return true;
    });
    task.workType = workType != 0 ? workType : coding ? 1 : 2;
    if (!hasId)
        task.id = NewGuid();
    task.isNew = false;

    size_t slot = 0;
    KeyedChildren keyed(shadow);
    Children([&](int type, const char* name) {
        if (type == XML_READER_TYPE_ELEMENT && Is(name, "day")) {
            keyed.Group();
            int32_t index = 0;
            float values[3] = {};
            Attributes(nullptr, [&](const char* n, const char* v) {
                if (Is(n, "index"))
                    index = ParseXmlInt(v);
                else if (Is(n, "done"))
                    values[0] = ParseXmlReal(v);
                else if (Is(n, "doneDuringDay"))
                    values[1] = ParseXmlReal(v);
                else if (Is(n, "todo"))
                    values[2] = ParseXmlReal(v);
                return true;
            });
            pendingDays_.push_back({&task, index, {values[0], values[1], values[2]}});
        } else if (type == XML_READER_TYPE_ELEMENT && Is(name, "assignedTo")) {
            keyed.Group();
            std::string assignee;
            Attributes(nullptr, [&](const char* n, const char*) {
                return Is(n, "name") && (assignee = Take(), true);
            });
            // Two slots; further elements are passed over.
            if (slot < 2 && slot < task.assignedTo.size())
                task.assignedTo[slot] = std::move(assignee);
            ++slot;
        } else {
            KeepChild(shadow, keyed.anchor);
            return;
        }
        Skip();
    });
    task.syncStatus = static_cast<SyncStatus>(syncStatus);
}

}  // namespace

namespace {

// How a read ended: its code, and on failure whether the text was XML
// that simply holds no project.
struct Outcome {
    int code = kXmlReadNoProject;
    bool wellFormed = false;
    std::string text;
    bool outOfMemory = false;

    static Outcome OutOfMemory() {
        Outcome outcome;
        outcome.text = ReaderWords("out of memory");
        outcome.outOfMemory = true;
        return outcome;
    }
};

// Runs the reader over nodes; false with the outcome on failure.
template <class Nodes>
bool RunReader(Nodes& nodes, const XmlReadSource& source, Project& project, XmlKeptDocument& kept,
               Outcome& outcome) {
    try {
        Reader<Nodes>(nodes, project, kept, source.bytes.size()).Run();
        return true;
    } catch (const Failed& failed) {
        outcome = {failed.code, failed.wellFormed, failed.text};
    } catch (const std::bad_alloc&) {
        outcome = Outcome::OutOfMemory();
    }
    return false;
}

// Either parser's first complaint, with its line: why a read that broke
// off did.
void OnParserError(void* context, xmlErrorPtr error) {
    if (error && error->message)
        static_cast<SourceStream*>(context)->NoteParserError(error->line, error->message);
}

// The same, and the push parser's errors that are its own limits on size
// and depth.
void OnStreamingError(void* context, xmlErrorPtr error) {
    OnParserError(context, error);
    if (!error || !error->message)
        return;
    const std::string_view message = error->message;
    for (const char* limit : {"too long", "too big", "Huge input", "huge text", "Excessive depth"}) {
        if (message.find(limit) != std::string_view::npos)
            static_cast<SourceStream*>(context)->HitParserLimit();
    }
}

// The push parser keeps the library's limits: the nodes it reads are
// shorter than they allow, and the rare file beyond them goes to the pull
// parser with this reader's own bounds.
bool ReadStreaming(SourceStream& stream, const XmlReadSource& source, Project& project, XmlKeptDocument& kept,
                   Outcome& outcome) {
    bool ok = false;
    try {
        XmlPushNodes nodes(SourceStream::Read, &stream, kMaxXmlDepth, stream.Utf8Forced(),
                           longNodeBytes.load(std::memory_order_relaxed), OnStreamingError, &stream);
        ok = RunReader(nodes, source, project, kept, outcome);
        if (nodes.TooLong())
            stream.HitParserLimit();
        if (!ok && (nodes.OutOfMemory() || stream.OutOfMemory()))
            outcome.outOfMemory = true;
    } catch (const std::bad_alloc&) {
        outcome = Outcome::OutOfMemory();
        return false;
    }
    if (!ok && outcome.text.empty())
        outcome.text = stream.ParserError();
    return ok;
}

// The read of a file with a node too long for the streaming parser: the
// pull parser on a thread of its own hands the same nodes to the same
// reader. No single node but for the values the model takes may outgrow
// the bound on kept content, nor may the names the parser keeps: a value
// the model takes (a pasted log in a description) is as long as the
// inflated text may be. A failure is told in the words the streaming read
// uses.
bool ReadThroughPullParser(const XmlReadSource& source, Project& project, XmlKeptDocument& kept,
                           Outcome& outcome) {
    SourceStream stream(source);
    if (stream.Failed()) {
        outcome.text = stream.FailureText();
        outcome.outOfMemory = stream.OutOfMemory();
        return false;
    }
    bool ok = false;
    bool parserOutOfMemory = false;
    bool nodeTooLong = false;
    try {
        // Ends (stopping the parser) before the stream it reads goes.
        XmlEventNodes nodes(SourceStream::Read, &stream, kMaxXmlDepth, stream.Utf8Forced(),
                            KeptBudget(source.bytes.size()), &kModelPlaces, OnParserError, &stream);
        ok = RunReader(nodes, source, project, kept, outcome);
        parserOutOfMemory = nodes.OutOfMemory();
        nodeTooLong = nodes.TooLong();
    } catch (const std::bad_alloc&) {
        outcome = Outcome::OutOfMemory();
        return false;
    }
    // What ran out on the parser's thread, now ended (memory to inflate or
    // to parse, or a thread), is told as such, as on the streaming path.
    if (!ok && (parserOutOfMemory || stream.OutOfMemory()))
        outcome.outOfMemory = true;
    if (!ok && outcome.text.empty())
        outcome.text = nodeTooLong           ? ReaderWords(kTooMuchUnknown)
                       : outcome.outOfMemory ? ReaderWords("out of memory")
                                             : stream.ParserError();
    if (stream.Failed()) {
        outcome.wellFormed = false;
        outcome.text = stream.FailureText();
    }
    return ok && !stream.Failed();
}

}  // namespace

void SetXmlLongNodeBytes(uint64_t bytes) {
    longNodeBytes.store(bytes ? bytes : kDefaultLongNodeBytes, std::memory_order_relaxed);
}

ReadResult ReadProjectXml(const XmlReadSource& source, Project& project, XmlKeptDocument& kept,
                          bool* wellFormed) {
    project.Reset();
    kept = XmlKeptDocument();
    ReadResult result;
    result.code = kXmlReadNoProject;
    if (wellFormed)
        *wellFormed = false;
    if (source.kind == XmlReadSource::Kind::Plain && source.bytes.empty()) {
        result.text = ReaderWords("the file is empty");
        return result;
    }
    Outcome outcome;
    bool ok = false;
    bool tooLong = false;
    bool streamFailed = false;
    {
        SourceStream stream(source);
        if (stream.Failed()) {
            result.text = stream.FailureText();
            result.outOfMemory = stream.OutOfMemory();
            return result;
        }
        ok = ReadStreaming(stream, source, project, kept, outcome) && !stream.Failed();
        // Why the bytes gave out is told before what the parser made of it.
        if (stream.Failed()) {
            outcome.wellFormed = false;
            outcome.text = stream.FailureText();
        }
        streamFailed = stream.Failed();
        tooLong = stream.TooLong();
    }
    if (tooLong) {
        project.Reset();
        kept = XmlKeptDocument();
        outcome = {};
        ok = ReadThroughPullParser(source, project, kept, outcome);
        // Its stream's failures come with their words.
        streamFailed = false;
    }
    if (!ok) {
        project.Reset();
        kept = XmlKeptDocument();
        result.code = outcome.code;
        result.outOfMemory = outcome.outOfMemory;
        result.text = !outcome.text.empty() ? outcome.text
                      : streamFailed        ? ReaderWords(kUnreadableText)
                                            : ReaderWords("the XML breaks off or is not well-formed");
        if (wellFormed)
            *wellFormed = outcome.wellFormed;
        return result;
    }
    project.ConformDayData();
    project.isNew = false;
    result.ok = true;
    result.code = kXmlReadOk;
    return result;
}

}  // namespace km
