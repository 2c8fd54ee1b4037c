#include "model/xml/XmlEventNodes.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>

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
    void Finish(bool endedWell) {
        std::lock_guard lock(mutex);
        finished = true;
        ok = endedWell;
        changed.notify_all();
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

// Turns the pull parser's SAX calls into the nodes the streaming reader
// reports from the tree its push parser builds: adjacent text (and adjacent
// CDATA) merged into one node, blank text dropped where the parser's
// no-blanks rule drops it from a tree, an element told to close itself by
// its tag. No tree is built, so the parser's own blank rule (which looks at
// the tree) is replayed here from what each open element holds.
class Producer {
public:
    Producer(XmlEventQueue& queue, xmlInputReadCallback read, void* context, int maxDepth, bool utf8)
        : queue_(queue), read_(read), context_(context), maxDepth_(maxDepth), utf8_(utf8) {}

    void Run() {
        try {
            batch_ = std::make_unique<XmlEventBatch>();
        } catch (const std::bad_alloc&) {
            queue_.Finish(false);
            return;
        }
        bool ok = false;
        xmlParserCtxtPtr ctxt =
            xmlCreateIOParserCtxt(nullptr, nullptr, ReadInput, nullptr, this,
                                  utf8_ ? XML_CHAR_ENCODING_UTF8 : XML_CHAR_ENCODING_NONE);
        if (ctxt) {
            ctxt_ = ctxt;
            ctxt->_private = this;
            xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                        XML_PARSE_HUGE | XML_PARSE_NOBLANKS |
                                        (utf8_ ? XML_PARSE_IGNORE_ENC : 0));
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
            xmlParseDocument(ctxt);
            // Out of memory inside the parser ends it early without a
            // well-formedness error, but it stops the SAX calls.
            ok = ctxt->wellFormed && !ctxt->disableSAX && !failed_;
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(ctxt);
        }
        // The nodes before a break are read as the streaming reader reads
        // them, up to the break.
        if (batch_ && !batch_->nodes.empty() && !queue_.stop.load(std::memory_order_relaxed))
            queue_.Push(std::move(batch_));
        queue_.Finish(ok);
    }

private:
    enum class Kind : unsigned char { None, Text, Other };

    struct Open {
        bool selfClosing;
        int space;  // the parser's xml:space state: 1 preserve, -2 holds text
        Kind first = Kind::None;
        Kind last = Kind::None;
    };

    static Producer& Of(void* context) {
        return *static_cast<Producer*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }

    static int ReadInput(void* context, char* buffer, int length) {
        auto* self = static_cast<Producer*>(context);
        if (self->queue_.stop.load(std::memory_order_relaxed))
            return -1;
        return self->read_(self->context_, buffer, length);
    }

    // True once the parse is to end: a failure, or the reader wants no more.
    bool Stopping() {
        if (!failed_ && queue_.stop.load(std::memory_order_relaxed))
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
        if (self.Stopping())
            return;
        // Nothing may unwind through the parser's C frames; out of memory
        // (or any other failure) ends the parse.
        try {
            body(self);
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
    // rewrite comes with its '&' as a character reference.
    size_t AddValue(const xmlChar* value, const xmlChar* end) {
        std::string_view text(reinterpret_cast<const char*>(value), static_cast<size_t>(end - value));
        if (*end != 0 || text.find('&') == std::string_view::npos)
            return Add(text);
        const size_t at = batch_->text.size();
        for (size_t i = 0; i < text.size();) {
            const size_t amp = text.find("&#38;", i);
            batch_->text.append(
                text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
            if (amp == std::string_view::npos)
                break;
            batch_->text.push_back('&');
            i = amp + 5;
        }
        batch_->text.push_back('\0');
        return at;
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
        if (batch_->nodes.size() < kBatchNodes && batch_->text.size() < kBatchText)
            return;
        if (!queue_.Push(std::move(batch_))) {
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
            // Room for the values at once: a value of many megabytes is
            // not copied again as the text grows.
            size_t values = 0;
            for (int i = 0; i < nbAttributes; ++i)
                values += static_cast<size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]) + 1;
            if (batch.text.capacity() - batch.text.size() < values)
                batch.text.reserve(batch.text.size() + values + kBatchText);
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
                batch.attributes.push_back(
                    {attributeName, self.AddValue(attribute[3], attribute[4]), attribute[2] == nullptr});
            }
            batch.nodes.push_back({XML_READER_TYPE_ELEMENT, self.Depth(), name, 0, first,
                                   batch.attributes.size() - first, uri == nullptr, selfClosing});
            const int space = self.ctxt_->space ? *self.ctxt_->space : -1;
            self.open_.push_back({selfClosing, space == -2 ? -1 : space});
            self.Sent();
        });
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
            self.Emit(XML_READER_TYPE_COMMENT, 0, self.Add(text));
            self.Sent();
        });
    }

    static void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
        if (static_cast<xmlParserCtxtPtr>(context)->inSubset)
            return;
        Guarded(context, [&](Producer& self) {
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

    XmlEventQueue& queue_;
    xmlInputReadCallback read_;
    void* context_;
    int maxDepth_;
    bool utf8_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    bool failed_ = false;
    std::unique_ptr<XmlEventBatch> batch_;
    std::vector<Open> open_;
    int textType_ = 0;  // of the text being gathered, 0 if none
    size_t textStart_ = 0;
    bool textBlank_ = true;
};

}  // namespace

XmlEventNodes::XmlEventNodes(xmlInputReadCallback read, void* context, int maxDepth, bool utf8)
    : queue_(std::make_unique<XmlEventQueue>()) {
    try {
        thread_ = std::thread([queue = queue_.get(), read, context, maxDepth, utf8] {
            Producer(*queue, read, context, maxDepth, utf8).Run();
        });
    } catch (const std::system_error&) {
        end_ = -1;
    }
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
    batch_.reset();
    for (;;) {
        std::unique_ptr<XmlEventBatch> next;
        bool endedWell = false;
        if (!queue_->Pop(next, endedWell)) {
            end_ = endedWell ? 0 : -1;
            return end_;
        }
        if (!next->nodes.empty()) {
            batch_ = std::move(next);
            index_ = 0;
            return 1;
        }
    }
}

}  // namespace km
