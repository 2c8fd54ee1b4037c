/*
 * Reads a SOAP reply by streaming it through ReplyHandler, which tracks element depth and accepts
 * only the path Envelope, Body, the operation's response element, its parameters, and for project
 * lists their items and fields. Anything else is refused, and refusing stops the parse. Text of a
 * parameter or field is gathered in one buffer and converted when the element ends. Base64 text is
 * the exception: it is decoded piece by piece straight into the parameter's byte vector. Each slot
 * in reply.values is filled at most once, and ReadSoapReply empties all slots again if the parse
 * or the final completeness check fails.
 */
#include "server/SoapReplyReader.h"

#include <charconv>
#include <string>

#include "core/TextEncoding.h"
#include "server/SoapBase64.h"
#include "server/SoapSaxParser.h"

namespace km {
namespace {

// Element depths below the document.
enum Depth { kEnvelope = 1, kBody = 2, kReply = 3, kParameter = 4, kItem = 5, kField = 6 };

// For " ab " the first kept index is 1 and the last is 2, so substr(1, 2) gives "ab"; text that is
// all whitespace gives an empty view.
std::string_view TrimXmlSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    text = TrimXmlSpace(text);
    // std::from_chars takes no leading plus, so one is removed here, and "+-5" is refused because
    // it would otherwise parse as -5; " +42 " becomes "42" and yields 42.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed and the value must fit the type: "12x" stops early and
    // fails, and an out-of-range value sets an error code.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Only these four forms are accepted after trimming; anything else, "TRUE" included, fails and
// leaves value unchanged.
bool ParseBoolean(std::string_view text, bool& value) {
    text = TrimXmlSpace(text);
    if (text == "true" || text == "1")
        value = true;
    else if (text == "false" || text == "0")
        value = false;
    else
        return false;
    return true;
}

// xsi:nil: absent is false; a value that is no boolean fails.
bool ReadNil(std::span<const SaxHandler::Attribute> attributes, bool& nil) {
    // Reset first so an element without the attribute never inherits the previous element's nil
    // state.
    nil = false;
    for (const auto& a : attributes) {
        if (a.localName == "nil" && a.nsUri == kXsiNamespace)
            return ParseBoolean(a.value, nil);
    }
    return true;
}

class ReplyHandler final : public SaxHandler {
public:
    ReplyHandler(const SoapOperation& operation, SoapReply& reply, size_t sizeHint)
        : operation_(operation), reply_(reply), responseName_(operation.ResponseName()), sizeHint_(sizeHint) {
        // One slot per parameter, so an index from FindParameter addresses its slot directly, and
        // any value from an earlier use is dropped.
        reply_.values.assign(operation.parameters.size(), std::nullopt);
    }

    bool StartElement(std::string_view name, std::string_view ns,
                      std::span<const Attribute> attributes) override {
        // Depth rises before the skip test so that EndElement, which always lowers it, stays
        // paired even inside a skipped header.
        ++depth_;
        if (skipBelow_ != 0)
            return true;
        switch (depth_) {
            case kEnvelope: return name == "Envelope" && ns == kSoapEnvelopeNamespace;
            case kBody: return StartBodyChild(name, ns);
            case kReply: return StartReply(name, ns);
            case kParameter: return StartParameter(name, attributes);
            case kItem: return StartItem();
            case kField: return StartField(name, attributes);
            default: return false;
        }
    }

    bool EndElement() override {
        // ending is the depth of the element now closing: for a parameter it is 4, and depth_ then
        // drops to 3.
        const int ending = depth_--;
        // Inside a skipped header nothing is checked; the skip ends when the header element itself
        // closes.
        if (skipBelow_ != 0) {
            if (ending == skipBelow_)
                skipBelow_ = 0;
            return true;
        }
        if (ending == kParameter)
            return EndParameter();
        if (ending == kField)
            return EndField();
        return true;
    }

    bool Characters(std::string_view text) override {
        // Text inside a nil parameter is ignored rather than refused.
        if (skipBelow_ != 0 || nil_)
            return true;
        if (depth_ == kParameter && parameter_ >= 0) {
            // Base64 text goes to the decoder at once instead of being collected in text_.
            if (Type() == SoapType::Base64Binary)
                return decoder_.Feed(text, std::get<std::vector<uint8_t>>(*reply_.values[parameter_]));
            // Text between the items of a project list is dropped, as is text at item depth, which
            // no branch handles.
            if (Type() != SoapType::ProjectHeaderArray)
                text_.append(text);
        } else if (depth_ == kField) {
            text_.append(text);
        }
        return true;
    }

    bool Complete() const {
        if (!replySeen_)
            return false;
        for (size_t i = 0; i < operation_.parameters.size(); ++i) {
            const SoapParameter& p = operation_.parameters[i];
            if (p.IsReceived() && !p.IsNillable() && !reply_.values[i])
                return false;
        }
        return true;
    }

private:
    SoapType Type() const { return operation_.parameters[parameter_].type; }

    bool StartBodyChild(std::string_view name, std::string_view ns) {
        // A Header is allowed only before the Body; it and everything inside it are skipped by
        // remembering its depth.
        if (ns == kSoapEnvelopeNamespace && name == "Header" && !bodySeen_) {
            skipBelow_ = depth_;
            return true;
        }
        if (ns != kSoapEnvelopeNamespace || name != "Body" || bodySeen_)
            return false;
        bodySeen_ = true;
        return true;
    }

    bool StartReply(std::string_view name, std::string_view ns) {
        if (replySeen_ || name != responseName_ || ns != kServiceNamespaceUri)
            return false;
        replySeen_ = true;
        return true;
    }

    bool StartParameter(std::string_view name, std::span<const Attribute> attributes) {
        parameter_ = operation_.FindParameter(name);
        // Fails for an unknown name, a parameter that is only sent, or one whose slot is already
        // filled; scalar slots are filled in EndParameter, so a repeat is caught when its second
        // element starts.
        if (parameter_ < 0 || !operation_.parameters[parameter_].IsReceived() || reply_.values[parameter_])
            return false;
        if (!ReadNil(attributes, nil_))
            return false;
        // text_ is shared by all parameters and fields, so it is cleared at each start.
        text_.clear();
        if (nil_) {
            if (!operation_.parameters[parameter_].IsNillable())
                return false;
            reply_.values[parameter_] = SoapNil{};
        } else if (Type() == SoapType::Base64Binary) {
            std::vector<uint8_t> bytes;
            // Base64 yields 3 bytes per 4 characters, and the unread stream length is at least the
            // text length, so 4000 bytes left reserves 3000.
            bytes.reserve(sizeHint_ / 4 * 3);
            reply_.values[parameter_] = std::move(bytes);
            // A fresh decoder per parameter, so no state carries over from an earlier Base64
            // value.
            decoder_ = Base64StreamDecoder();
        } else if (Type() == SoapType::ProjectHeaderArray) {
            reply_.values[parameter_] = std::vector<ProjectHeader>();
        }
        return true;
    }

    bool EndParameter() {
        // nil_ is cleared here so the next parameter starts as not nil.
        const bool wasNil = nil_;
        nil_ = false;
        if (wasNil)
            return true;
        auto& slot = reply_.values[parameter_];
        switch (Type()) {
            // Text arrives as UTF-8 and is stored as UTF-16; empty text gives an empty string, not
            // nil.
            case SoapType::String: slot = Utf8ToWide(text_); return true;
            case SoapType::Int: {
                int32_t v = 0;
                if (!ParseNumber(text_, v))
                    return false;
                slot = v;
                return true;
            }
            case SoapType::Long: {
                int64_t v = 0;
                if (!ParseNumber(text_, v))
                    return false;
                slot = v;
                return true;
            }
            case SoapType::Boolean: {
                bool v = false;
                if (!ParseBoolean(text_, v))
                    return false;
                slot = v;
                return true;
            }
            // The bytes are already in the slot; Finish reports whether the Base64 ended cleanly.
            case SoapType::Base64Binary: return decoder_.Finish();
            case SoapType::ProjectHeaderArray: return true;
        }
        return false;
    }

    // The items' own name is not checked; their fields are.
    bool StartItem() {
        // Items are allowed only inside a non-nil project list, so any child element of a scalar
        // parameter fails here.
        if (nil_ || parameter_ < 0 || Type() != SoapType::ProjectHeaderArray)
            return false;
        std::get<std::vector<ProjectHeader>>(*reply_.values[parameter_]).emplace_back();
        projectIdSeen_ = titleSeen_ = false;
        return true;
    }

    bool StartField(std::string_view name, std::span<const Attribute> attributes) {
        // For a name other than the two fields, seen refers to titleSeen_ but is never set,
        // because the test below fails first.
        bool& seen = name == "ProjectID" ? projectIdSeen_ : titleSeen_;
        if ((name != "ProjectID" && name != "Title") || seen)
            return false;
        seen = true;
        // field_ points into the last item and stays valid because no item is added until this
        // field and its item close.
        field_ = name == "ProjectID" ? &CurrentItem().ProjectID : &CurrentItem().Title;
        text_.clear();
        // Text of a nil field is gathered but discarded in EndField, so the field keeps its
        // default value.
        return ReadNil(attributes, fieldNil_);
    }

    bool EndField() {
        if (!fieldNil_)
            *field_ = Utf8ToWide(text_);
        fieldNil_ = false;
        return true;
    }

    ProjectHeader& CurrentItem() {
        return std::get<std::vector<ProjectHeader>>(*reply_.values[parameter_]).back();
    }

    const SoapOperation& operation_;
    SoapReply& reply_;
    const std::string responseName_;
    const size_t sizeHint_;
    int depth_ = 0;
    int skipBelow_ = 0;  // depth of a skipped element (the SOAP header)
    bool bodySeen_ = false;
    bool replySeen_ = false;
    int parameter_ = -1;
    bool nil_ = false;
    std::string text_;
    Base64StreamDecoder decoder_;
    bool projectIdSeen_ = false;
    bool titleSeen_ = false;
    bool fieldNil_ = false;
    std::u16string* field_ = nullptr;
};

}  // namespace

HRESULT ReadSoapReply(const SoapOperation& operation, ReadStreamOnString& stream, SoapReply& reply) {
    // The bytes still unread in the stream serve as the size hint for Base64 reserves.
    ReplyHandler handler(operation, reply, stream.Remaining().size());
    if (!ParseXmlStream(stream, handler) || !handler.Complete()) {
        reply.values.assign(operation.parameters.size(), std::nullopt);
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace km
