#include "model/xml/XmlEventNodes.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "model/xml/XmlNodeMeasure.h"

namespace km {

// Batches on their way from the parser's thread to the reader: a few at a
// time, so that a parser far ahead waits rather than fills memory.
struct XmlEventQueue {
    static constexpr size_t kSlots = 3;

    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<XmlEventBatch> slots[kSlots];
    size_t head = 0;
    size_t count = 0;
    bool finished = false;          // the parser has ended
    bool ok = false;                // and the text was whole and within bounds
    bool outOfMemory = false;       // or it ended for want of memory
    bool nodeTooLong = false;       // or for a node beyond the producer's bound
    std::atomic<bool> stop{false};  // the reader wants no more

    // False once the reader wants no more.
    bool Push(std::unique_ptr<XmlEventBatch> batch) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count < kSlots || stop.load(std::memory_order_relaxed); });
        if (stop.load(std::memory_order_relaxed))
            return false;
        slots[(head + count) % kSlots] = std::move(batch);
        ++count;
        changed.notify_all();
        return true;
    }
    // False (with whether the text ended well) once all batches are taken.
    bool Pop(std::unique_ptr<XmlEventBatch>& batch, bool& endedWell) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count > 0 || finished; });
        if (count == 0) {
            endedWell = ok;
            return false;
        }
        batch = std::move(slots[head]);
        head = (head + 1) % kSlots;
        --count;
        changed.notify_all();
        return true;
    }
    void Finish(bool endedWell, bool ranOutOfMemory, bool tooLong) {
        std::lock_guard lock(mutex);
        finished = true;
        ok = endedWell;
        outOfMemory = ranOutOfMemory;
        nodeTooLong = tooLong;
        changed.notify_all();
    }
    bool RanOutOfMemory() {
        std::lock_guard lock(mutex);
        return outOfMemory;
    }
    bool HadNodeTooLong() {
        std::lock_guard lock(mutex);
        return nodeTooLong;
    }
    void Stop() {
        std::lock_guard lock(mutex);
        stop.store(true, std::memory_order_relaxed);
        changed.notify_all();
    }
};

namespace {

// Batches are handed over at about this size.
constexpr size_t kBatchNodes = 1024;
constexpr size_t kBatchText = size_t{256} << 10;
// A value at least this long is kept in a string of its own.
constexpr size_t kOwnValue = size_t{64} << 10;

bool IsBlank(xmlChar c) {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

bool AllBlank(const xmlChar* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (!IsBlank(text[i]))
            return false;
    }
    return true;
}

// libxml2 says it ran out of memory: in the parser, or in growing the
// buffer it reads into (which it tells only there, ending the text as if
// it broke off).
bool ParserOutOfMemory(xmlParserCtxtPtr ctxt) {
    if (ctxt->errNo == XML_ERR_NO_MEMORY)
        return true;
    const xmlParserInputPtr input = ctxt->input;
    return input && input->buf && input->buf->error == XML_ERR_NO_MEMORY;
}

// Turns the pull parser's SAX calls into the nodes the streaming reader
// reports from the tree its push parser builds: adjacent text (and adjacent
// CDATA) merged into one node, blank text dropped where the parser's
// no-blanks rule drops it from a tree, an element told to close itself by
// its tag. No tree is built, so the parser's own blank rule (which looks at
// the tree) is replayed here from what each open element holds.
// Without a queue the producer fills one batch that its owner takes
// between the parser's pieces (the push parser's way).
class Producer {
public:
    Producer(XmlEventQueue* queue, xmlInputReadCallback read, void* context, int maxDepth, bool utf8,
             uint64_t longNodeBytes, const XmlModelPlaces* places, xmlStructuredErrorFunc onError,
             void* errorContext)
        : queue_(queue),
          read_(read),
          context_(context),
          maxDepth_(maxDepth),
          utf8_(utf8),
          longNodeBytes_(longNodeBytes),
          onError_(onError),
          errorContext_(errorContext),
          places_(places),
          measure_(places, &tally_) {}

    void Run() {
        try {
            batch_ = std::make_unique<XmlEventBatch>();
        } catch (const std::bad_alloc&) {
            queue_->Finish(false, true, false);
            return;
        }
        bool ok = false;
        bool outOfMemory = true;  // the parser's one reason not to start
        errno = 0;                // this thread's: where an allocation that failed leaves ENOMEM
        xmlParserCtxtPtr ctxt =
            xmlCreateIOParserCtxt(nullptr, nullptr, ReadInput, nullptr, this,
                                  utf8_ ? XML_CHAR_ENCODING_UTF8 : XML_CHAR_ENCODING_NONE);
        if (ctxt) {
            Install(ctxt, XML_PARSE_HUGE);
            xmlParseDocument(ctxt);
            // Out of memory inside the parser ends it early without a
            // well-formedness error, but it stops the SAX calls.
            ok = ctxt->wellFormed && !ctxt->disableSAX && !failed_;
            // The huge option lifts the limit on the parser's dictionary,
            // which it would report as memory: what it reports is memory.
            // Some failed allocations it passes over in silence (a name the
            // dictionary could not store reads as broken text): malloc's
            // ENOMEM on this thread tells them. Memory that ran out before
            // a node passed the bound ended the read: the parser goes on
            // after such a failure and takes the rest of a long value for
            // other content, which the bound then refuses.
            outOfMemory = !ok && (!tooLong_ || memoryGoneFirst_) &&
                          (outOfMemory_ || ParserOutOfMemory(ctxt) || errno == ENOMEM);
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(ctxt);
        }
        // The nodes before a break are read as the streaming reader reads
        // them, up to the break.
        if (batch_ && !batch_->nodes.empty() && !queue_->stop.load(std::memory_order_relaxed))
            queue_->Push(std::move(batch_));
        queue_->Finish(ok, outOfMemory, tooLong_ && !outOfMemory);
    }

protected:
    // Takes the parser's SAX calls, with the streaming reader's options and
    // the extra ones given.
    void Install(xmlParserCtxtPtr ctxt, int options) {
        ctxt_ = ctxt;
        ctxt->_private = this;
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    XML_PARSE_NOBLANKS | (utf8_ ? XML_PARSE_IGNORE_ENC : 0) | options);
        xmlSAXHandler* sax = ctxt->sax;
        sax->internalSubset = InternalSubset;
        sax->startElementNs = StartElement;
        sax->endElementNs = EndElement;
        sax->characters = Characters;
        sax->ignorableWhitespace = IgnorableWhitespace;
        sax->cdataBlock = CData;
        sax->comment = Comment;
        sax->processingInstruction = Instruction;
        sax->reference = Reference;
        sax->serror = OnError;
    }

    enum class Kind : unsigned char { None, Text, Other };

    struct Open {
        bool selfClosing;
        int space;           // the parser's xml:space state: 1 preserve, -2 holds text
        XmlParent asParent;  // where the model reads it, for the nodes in it
        Kind first = Kind::None;
        Kind last = Kind::None;
    };

    static Producer& Of(void* context) {
        return *static_cast<Producer*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }

    // The pull parser's reads. A tag, a comment, a CDATA section or an
    // instruction reaches the handlers only whole, and the parser holds all
    // of it until then: the bytes taken in since the last node measure it
    // as it grows, but for the values the model takes whole where it reads
    // their element (a value is as long as the inflated text may be;
    // XmlNodeMeasure.h). The names
    // stay in the parser's dictionary to the end, wherever they stood (in
    // content the reader passes over too): its pools are measured together,
    // as the push parser's own limit on them (which the huge option lifts)
    // measures them. Nothing here may stop the parser, whose buffer is
    // being filled: the read fails, and the parser ends at the text's end.
    static int ReadInput(void* context, char* buffer, int length) {
        auto* self = static_cast<Producer*>(context);
        if (self->queue_->stop.load(std::memory_order_relaxed) || self->failed_)
            return -1;
        if (!self->Within(self->measure_.Bytes(self->Parent())) || !self->Within(self->DictionaryBytes())) {
            self->failed_ = true;
            return -1;
        }
        const int n = self->read_(self->context_, buffer, length);
        if (n > 0)
            self->measure_.Took(std::string_view(buffer, static_cast<size_t>(n)));
        return n;
    }

    // The bytes handed to the pull parser that it has not parsed yet;
    // nothing when it decodes the text itself, into bytes of its own.
    std::optional<uint64_t> Unparsed() const {
        const xmlParserInputPtr input = ctxt_ ? ctxt_->input : nullptr;
        if (!input || !input->cur || !input->end || (input->buf && input->buf->encoder))
            return std::nullopt;
        return static_cast<uint64_t>(input->end - input->cur);
    }

    // Where the next node stands.
    XmlParent Parent() const {
        return open_.empty() ? XmlParent{kXmlDocument, false} : open_.back().asParent;
    }

    uint64_t DictionaryBytes() const { return ctxt_ && ctxt_->dict ? xmlDictGetUsage(ctxt_->dict) : 0; }

    static void OnError(void* context, xmlErrorPtr error) {
        Producer& self = Of(context);
        if (self.onError_)
            self.onError_(self.errorContext_, error);
    }

    // True once the parse is to end: a failure, or the reader wants no more.
    bool Stopping() {
        if (!failed_ && queue_ && queue_->stop.load(std::memory_order_relaxed))
            Fail();
        return failed_;
    }
    void Fail() {
        failed_ = true;
        xmlStopParser(ctxt_);
    }

    template <class Body>
    static void Guarded(void* context, Body body) {
        Producer& self = Of(context);
        // A node has reached the handlers: the next one starts here.
        self.measure_.NodeReached(self.Unparsed());
        if (self.Stopping())
            return;
        // Nothing may unwind through the parser's C frames; out of memory
        // (or any other failure) ends the parse.
        try {
            body(self);
        } catch (const std::bad_alloc&) {
            self.outOfMemory_ = true;
            self.Fail();
        } catch (...) {
            self.Fail();
        }
    }

    // ---- The batch ----

    size_t Add(std::string_view text) {
        const size_t at = batch_->text.size();
        batch_->text.append(text);
        batch_->text.push_back('\0');
        return at;
    }
    size_t Add(const xmlChar* text) {
        return text ? Add(std::string_view(reinterpret_cast<const char*>(text))) : 0;
    }
    size_t AddName(const xmlChar* prefix, const xmlChar* local) {
        const size_t at = batch_->text.size();
        if (prefix) {
            batch_->text.append(reinterpret_cast<const char*>(prefix));
            batch_->text.push_back(':');
        }
        batch_->text.append(reinterpret_cast<const char*>(local));
        batch_->text.push_back('\0');
        return at;
    }
    // An attribute's value as the tree holds it: a value the parser had to
    // rewrite comes with its '&' as a character reference. A long value
    // goes into a string of its own (own set), made at its size at once.
    size_t AddValue(const xmlChar* value, const xmlChar* end, bool& own) {
        const std::string_view text(reinterpret_cast<const char*>(value), static_cast<size_t>(end - value));
        const bool rewritten = *end == 0 && text.find('&') != std::string_view::npos;
        own = text.size() >= kOwnValue;
        if (own) {
            std::string& out = batch_->values.emplace_back();
            out.reserve(text.size());
            AppendValue(out, text, rewritten);
            batch_->valueBytes += out.size();
            return batch_->values.size() - 1;
        }
        const size_t at = batch_->text.size();
        AppendValue(batch_->text, text, rewritten);
        batch_->text.push_back('\0');
        return at;
    }
    static void AppendValue(std::string& out, std::string_view text, bool rewritten) {
        if (!rewritten) {
            out.append(text);
            return;
        }
        for (size_t i = 0; i < text.size();) {
            const size_t amp = text.find("&#38;", i);
            out.append(text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
            if (amp == std::string_view::npos)
                break;
            out.push_back('&');
            i = amp + 5;
        }
    }

    int Depth() const { return static_cast<int>(open_.size()); }

    void Child(Kind kind) {
        if (open_.empty())
            return;
        Open& parent = open_.back();
        if (parent.first == Kind::None)
            parent.first = kind;
        parent.last = kind;
    }

    // Text being gathered must be flushed before the strings of the node
    // are added.
    XmlEventNode& Emit(int type, size_t name, size_t value) {
        FlushText();
        batch_->nodes.push_back({type, Depth(), name, value, batch_->attributes.size(), 0, true, false});
        return batch_->nodes.back();
    }

    // Hands the batch over once it is large enough; never while text is
    // being gathered into it.
    void Sent() {
        if (!queue_ ||
            (batch_->nodes.size() < kBatchNodes && batch_->text.size() + batch_->valueBytes < kBatchText))
            return;
        if (!queue_->Push(std::move(batch_))) {
            Fail();
            return;
        }
        batch_ = std::make_unique<XmlEventBatch>();
    }

    // ---- Text ----

    void AppendText(int type, const xmlChar* text, int length) {
        if (textType_ != type) {
            FlushText();
            textType_ = type;
            textStart_ = batch_->text.size();
            textBlank_ = true;
            Child(type == XML_READER_TYPE_TEXT ? Kind::Text : Kind::Other);
        }
        textBlank_ = textBlank_ && AllBlank(text, length);
        batch_->text.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        Measure(batch_->text.size() - textStart_);
    }

    // A node longer than the producer takes ends the parse.
    void Measure(uint64_t bytes) {
        if (!Within(bytes))
            Fail();
    }
    // False (and marked) for a node longer than the producer takes.
    bool Within(uint64_t bytes) {
        if (bytes > longNodeBytes_ && !tooLong_) {
            tooLong_ = true;
            memoryGoneFirst_ = outOfMemory_ || errno == ENOMEM || (ctxt_ && ParserOutOfMemory(ctxt_));
        }
        return !tooLong_;
    }

    void FlushText() {
        if (textType_ == 0)
            return;
        batch_->text.push_back('\0');
        int type = textType_;
        if (type == XML_READER_TYPE_TEXT && textBlank_)
            type = !open_.empty() && open_.back().space == 1 ? XML_READER_TYPE_SIGNIFICANT_WHITESPACE
                                                             : XML_READER_TYPE_WHITESPACE;
        textType_ = 0;
        batch_->nodes.push_back({type, Depth(), 0, textStart_, 0, 0, true, false});
    }

    // Whether the parser, building a tree without blanks, would drop this
    // text: all blank, straight before a tag, in an element that does not
    // preserve space, holds no text yet and is not about to close empty.
    bool Dropped(const xmlChar* text, int length) const {
        if (open_.empty())
            return false;
        const Open& element = open_.back();
        if (element.space == 1 || element.space == -2 || !AllBlank(text, length))
            return false;
        const xmlParserInputPtr input = ctxt_->input;
        if (!input || !input->cur)
            return false;
        const xmlChar* cur = input->cur;
        // A character reference reaches the tree as it is.
        if (cur > input->base && cur[-1] == ';')
            return false;
        if (cur[0] != '<' && cur[0] != 0x0D)
            return false;
        if (element.first == Kind::None && cur[0] == '<' && cur[1] == '/')
            return false;
        return element.last != Kind::Text && element.first != Kind::Text;
    }

    // ---- The parser's calls ----

    static void InternalSubset(void* context, const xmlChar* name, const xmlChar*, const xmlChar*) {
        Guarded(context, [&](Producer& self) {
            self.FlushText();
            self.Emit(XML_READER_TYPE_DOCUMENT_TYPE, self.Add(name), 0);
            self.Sent();
        });
    }

    static void StartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                             int nbAttributes, int, const xmlChar** attributes) {
        Guarded(context, [&](Producer& self) {
            if (self.Depth() > self.maxDepth_) {
                self.Fail();
                return;
            }
            const xmlParserInputPtr input = self.ctxt_->input;
            // As the streaming reader tells them apart: the parser stands on
            // the "/>" of a tag that closes itself.
            const bool selfClosing = input && input->cur && input->cur[0] == '/' && input->cur[1] == '>';
            XmlEventBatch& batch = *self.batch_;
            self.FlushText();
            self.Child(Kind::Other);
            // Room for the short values at once; long ones have strings of
            // their own.
            size_t values = 0;
            size_t shortValues = 0;
            for (int i = 0; i < nbAttributes; ++i) {
                const size_t length = static_cast<size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
                values += length + 1;
                shortValues += length < kOwnValue ? length + 1 : 0;
            }
            // The push parser hands long values to the pull parser, whose
            // reads measure those the model does not take.
            if (!self.queue_)
                self.Measure(values);
            if (self.failed_)
                return;
            if (batch.text.capacity() - batch.text.size() < shortValues)
                batch.text.reserve(batch.text.size() + shortValues + kBatchText);
            const size_t first = batch.attributes.size();
            const size_t name = self.AddName(prefix, localname);
            // Namespace declarations come first, as the reader lists them.
            for (int i = 0; i < nbNamespaces; ++i) {
                const size_t declaration = self.AddName(
                    namespaces[2 * i] ? reinterpret_cast<const xmlChar*>("xmlns") : nullptr,
                    namespaces[2 * i] ? namespaces[2 * i] : reinterpret_cast<const xmlChar*>("xmlns"));
                batch.attributes.push_back({declaration, self.Add(namespaces[2 * i + 1]), false});
            }
            for (int i = 0; i < nbAttributes; ++i) {
                const xmlChar** attribute = attributes + 5 * i;
                const size_t attributeName = self.AddName(attribute[1], attribute[0]);
                bool own = false;
                const size_t value = self.AddValue(attribute[3], attribute[4], own);
                batch.attributes.push_back({attributeName, value, attribute[2] == nullptr, own});
            }
            batch.nodes.push_back({XML_READER_TYPE_ELEMENT, self.Depth(), name, 0, first,
                                   batch.attributes.size() - first, uri == nullptr, selfClosing});
            const int space = self.ctxt_->space ? *self.ctxt_->space : -1;
            self.open_.push_back({selfClosing, space == -2 ? -1 : space, self.Place(prefix, localname, uri)});
            self.Sent();
        });
    }

    // Where the model reads an element that starts in the current one, as
    // the measure of a node in it needs to know; the current element then
    // has had the child it reads only once, and the place one more element.
    XmlParent Place(const xmlChar* prefix, const xmlChar* localname, const xmlChar* uri) {
        // An element with a prefix (declared or not: the reader names it
        // with it) or in a default namespace is no element the model reads.
        if (!places_ || prefix || uri)
            return {};
        XmlParent parent = Parent();
        bool once = false;
        const XmlPlace place =
            ChildPlace(places_, parent, reinterpret_cast<const char*>(localname), once, &tally_);
        if (once && !open_.empty())
            open_.back().asParent.onceTaken = true;
        if (place != kXmlNotRead)
            tally_.Met(place);
        return {place, false};
    }

    static void EndElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri) {
        Guarded(context, [&](Producer& self) {
            self.FlushText();
            if (self.open_.empty())
                return;
            const bool selfClosing = self.open_.back().selfClosing;
            self.open_.pop_back();
            if (!selfClosing) {
                XmlEventNode& node =
                    self.Emit(XML_READER_TYPE_END_ELEMENT, self.AddName(prefix, localname), 0);
                node.plain = uri == nullptr;
            }
            self.Sent();
        });
    }

    static void Characters(void* context, const xmlChar* text, int length) {
        Guarded(context, [&](Producer& self) {
            if (length <= 0 || self.Dropped(text, length))
                return;
            self.AppendText(XML_READER_TYPE_TEXT, text, length);
            if (!self.open_.empty() && self.open_.back().space == -1)
                self.open_.back().space = -2;
        });
    }

    // Not called: the parser asks the tree whether blanks may go, and
    // without a tree keeps them all, leaving the choice to Characters.
    static void IgnorableWhitespace(void*, const xmlChar*, int) {}

    static void CData(void* context, const xmlChar* text, int length) {
        Guarded(context, [&](Producer& self) {
            if (length > 0)
                self.AppendText(XML_READER_TYPE_CDATA, text, length);
        });
    }

    static void Comment(void* context, const xmlChar* text) {
        // What stands in a document type's declarations is no node.
        if (static_cast<xmlParserCtxtPtr>(context)->inSubset)
            return;
        Guarded(context, [&](Producer& self) {
            self.FlushText();
            self.Child(Kind::Other);
            self.Measure(std::strlen(reinterpret_cast<const char*>(text)));
            if (self.failed_)
                return;
            self.Emit(XML_READER_TYPE_COMMENT, 0, self.Add(text));
            self.Sent();
        });
    }

    static void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
        if (static_cast<xmlParserCtxtPtr>(context)->inSubset)
            return;
        Guarded(context, [&](Producer& self) {
            self.Measure(data ? std::strlen(reinterpret_cast<const char*>(data)) : 0);
            if (self.failed_)
                return;
            self.Child(Kind::Other);
            XmlEventNode& node = self.Emit(XML_READER_TYPE_PROCESSING_INSTRUCTION, 0, 0);
            node.name = self.Add(target);
            node.value = self.Add(data);
            self.Sent();
        });
    }

    static void Reference(void* context, const xmlChar* name) {
        Guarded(context, [&](Producer& self) {
            self.FlushText();
            self.Child(Kind::Other);
            self.Emit(XML_READER_TYPE_ENTITY_REFERENCE, self.Add(name), 0);
            self.Sent();
        });
    }

    XmlEventQueue* queue_;
    xmlInputReadCallback read_;
    void* context_;
    int maxDepth_;
    bool utf8_;
    uint64_t longNodeBytes_;
    xmlStructuredErrorFunc onError_;
    void* errorContext_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    const XmlModelPlaces* places_;
    XmlPlaceTally tally_;
    XmlNodeMeasure measure_;
    bool failed_ = false;
    bool tooLong_ = false;
    bool outOfMemory_ = false;
    bool memoryGoneFirst_ = false;  // when tooLong_ was set
    std::unique_ptr<XmlEventBatch> batch_;
    std::vector<Open> open_;
    int textType_ = 0;  // of the text being gathered, 0 if none
    size_t textStart_ = 0;
    bool textBlank_ = true;
};

// No encoding declared, or UTF-8: text the parser takes as it comes.
bool DeclaresUtf8(const xmlChar* encoding) {
    return !encoding || !xmlStrcasecmp(encoding, BAD_CAST "UTF-8") ||
           !xmlStrcasecmp(encoding, BAD_CAST "UTF8");
}

}  // namespace

// The push parser fed piece by piece on the caller's thread; its nodes
// gather in one batch that the owner reads between pieces.
class XmlPushProducer final : public Producer {
public:
    XmlPushProducer(xmlInputReadCallback read, void* context, int maxDepth, bool utf8, uint64_t longNodeBytes,
                    xmlStructuredErrorFunc onError, void* errorContext)
        : Producer(nullptr, read, context, maxDepth, utf8, longNodeBytes, nullptr, onError, errorContext),
          piece_(kPushPiece) {
        batch_ = std::make_unique<XmlEventBatch>();
    }
    ~XmlPushProducer() {
        if (!ctxt_)
            return;
        if (ctxt_->myDoc)
            xmlFreeDoc(ctxt_->myDoc);
        ctxt_->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt_);
    }
    XmlPushProducer(const XmlPushProducer&) = delete;
    XmlPushProducer& operator=(const XmlPushProducer&) = delete;

    XmlEventBatch& Batch() { return *batch_; }
    bool Ended() const { return ended_; }
    bool EndedWell() const { return endedWell_; }
    bool TooLong() const { return tooLong_ || AtDictionaryLimit(); }
    // The parse ended for want of memory, on this side or in the parser:
    // libxml2 says so, or it halted without a well-formedness error of its
    // own or a stop of ours while taking in UTF-8 (its buffer could not
    // grow). Text it converts from another encoding declared can halt it
    // for a bad byte as well, and is not taken for memory.
    bool OutOfMemory() const {
        if (outOfMemory_)
            return true;
        if (!ctxt_ || AtDictionaryLimit())
            return false;
        if (ctxt_->errNo == XML_ERR_NO_MEMORY)
            return true;
        const bool halted = ctxt_->wellFormed && ctxt_->disableSAX && !failed_;
        return halted && (utf8_ || DeclaresUtf8(ctxt_->encoding));
    }

    // Empties a batch that has been read; text still being gathered stays.
    void Restart() {
        if (batch_->nodes.empty())
            return;
        batch_->nodes.clear();
        batch_->attributes.clear();
        batch_->values.clear();
        batch_->valueBytes = 0;
        if (textType_ != 0) {
            batch_->text.erase(1, textStart_ - 1);
            textStart_ = 1;
        } else {
            batch_->text.resize(1);
        }
    }

    // Hands the parser the next piece of the text, or its end.
    void Feed() {
        const int n = read_(context_, piece_.data(), static_cast<int>(piece_.size()));
        if (n < 0 || (!ctxt_ && !Start(n))) {
            End(false);
            return;
        }
        const size_t nodesBefore = batch_->nodes.size();
        // The first bytes went to the parser when it was made.
        const int skip = started_ ? 0 : std::min(n, kHeadBytes);
        started_ = true;
        xmlParseChunk(ctxt_, piece_.data() + skip, n - skip, n == 0);
        if (n == 0) {
            End(ctxt_->wellFormed && !ctxt_->disableSAX && !failed_);
            return;
        }
        if (!ctxt_->wellFormed || ctxt_->disableSAX || failed_) {
            End(false);
            return;
        }
        Watch(n, batch_->nodes.size() > nodesBefore);
    }

private:
    // How much the parser is handed at once: the larger, the fewer times it
    // looks a node without its end over again.
    static constexpr size_t kPushPiece = size_t{64} << 10;
    // The bytes a push parser is made with, which tell it the encoding.
    static constexpr int kHeadBytes = 4;
    // The bytes the parser may look over again for one node, a fraction of
    // a second's work.
    static constexpr uint64_t kMaxRescanBytes = uint64_t{256} << 20;

    // The parser's dictionary of names refuses to grow beyond its limit
    // (without the huge option), and libxml2 tells that as memory running
    // out. It can only have been the limit while the dictionary's pools
    // together exceed it; the pull parser, which has no such limit, then
    // reads the file and tells memory running out for what it is.
    bool AtDictionaryLimit() const {
        return ctxt_ && ctxt_->errNo == XML_ERR_NO_MEMORY && !outOfMemory_ &&
               xmlDictGetUsage(ctxt_->dict) > XML_MAX_DICTIONARY_LIMIT;
    }

    bool Start(int n) {
        ctxt_ = xmlCreatePushParserCtxt(nullptr, nullptr, piece_.data(), std::min(n, kHeadBytes), nullptr);
        if (!ctxt_) {
            outOfMemory_ = true;  // the parser's one reason not to start
            return false;
        }
        Install(ctxt_, 0);
        if (utf8_) {
            if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8"))
                xmlSwitchToEncoding(ctxt_, utf8);
        }
        return true;
    }

    // The node the parser has not seen the end of: it is looked over again
    // for each piece that may end it, which a node too long for linear time
    // turns quadratic.
    void Watch(int n, bool progressed) {
        const xmlParserInputPtr input = ctxt_->input;
        const uint64_t waiting = input && input->cur ? static_cast<uint64_t>(input->end - input->cur) : 0;
        if (progressed)
            rescanned_ = 0;
        if (waiting > 0 && std::memchr(piece_.data(), '>', static_cast<size_t>(n)))
            rescanned_ += waiting;
        if (waiting > longNodeBytes_ || rescanned_ > kMaxRescanBytes) {
            tooLong_ = true;
            Fail();
            End(false);
        }
    }

    void End(bool well) {
        ended_ = true;
        endedWell_ = well;
    }

    std::vector<char> piece_;
    uint64_t rescanned_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool endedWell_ = false;
};

XmlPushNodes::XmlPushNodes(xmlInputReadCallback read, void* context, int maxDepth, bool utf8,
                           uint64_t longNodeBytes, xmlStructuredErrorFunc onError, void* errorContext)
    : producer_(std::make_unique<XmlPushProducer>(read, context, maxDepth, utf8, longNodeBytes, onError,
                                                  errorContext)) {}

XmlPushNodes::~XmlPushNodes() = default;

bool XmlPushNodes::TooLong() const {
    return producer_->TooLong();
}

bool XmlPushNodes::OutOfMemory() const {
    return producer_->OutOfMemory();
}

int XmlPushNodes::Read() {
    attribute_ = nullptr;
    if (batch_ && ++index_ < batch_->nodes.size())
        return 1;
    batch_ = nullptr;
    if (end_ != 1)
        return end_;
    for (;;) {
        producer_->Restart();
        if (producer_->Ended()) {
            end_ = producer_->EndedWell() ? 0 : -1;
            return end_;
        }
        producer_->Feed();
        if (!producer_->Batch().nodes.empty()) {
            batch_ = &producer_->Batch();
            index_ = 0;
            return 1;
        }
    }
}

XmlEventNodes::XmlEventNodes(xmlInputReadCallback read, void* context, int maxDepth, bool utf8,
                             uint64_t maxNodeBytes, const XmlModelPlaces* places,
                             xmlStructuredErrorFunc onError, void* errorContext)
    : queue_(std::make_unique<XmlEventQueue>()) {
    try {
        thread_ = std::thread([=, queue = queue_.get()] {
            Producer(queue, read, context, maxDepth, utf8, maxNodeBytes, places, onError, errorContext).Run();
        });
    } catch (const std::system_error&) {
        // No thread for the parser: its stack could not be mapped, or the
        // process has as many threads as it may. Nothing the file holds:
        // told as memory, so that a save never asks about a change it
        // could not read.
        end_ = -1;
        outOfMemory_ = true;
    }
}

bool XmlEventNodes::OutOfMemory() const {
    return outOfMemory_ || (end_ == -1 && queue_->RanOutOfMemory());
}

bool XmlEventNodes::TooLong() const {
    return end_ == -1 && queue_->HadNodeTooLong();
}

XmlEventNodes::~XmlEventNodes() {
    if (thread_.joinable()) {
        queue_->Stop();
        thread_.join();
    }
}

int XmlEventNodes::Read() {
    attribute_ = nullptr;
    if (batch_ && ++index_ < batch_->nodes.size())
        return 1;
    if (end_ != 1)
        return end_;
    batch_ = nullptr;
    owned_.reset();
    for (;;) {
        std::unique_ptr<XmlEventBatch> next;
        bool endedWell = false;
        if (!queue_->Pop(next, endedWell)) {
            end_ = endedWell ? 0 : -1;
            return end_;
        }
        if (!next->nodes.empty()) {
            owned_ = std::move(next);
            batch_ = owned_.get();
            index_ = 0;
            return 1;
        }
    }
}

}  // namespace km
