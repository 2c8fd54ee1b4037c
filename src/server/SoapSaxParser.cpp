/*
 * Drives libxml2's push parser over the stream in fixed-size chunks and turns its SAX2 callbacks
 * into the SaxHandler's three events. Every callback reaches a ParseState through the context's
 * _private pointer; it holds the handler, the context and a refused flag. The flag is set, and the
 * parser stopped, when the handler returns false or a document type or entity declaration appears;
 * after that, callbacks do nothing. ParseXmlStream returns true only when every chunk parsed, the
 * document stayed well-formed and nothing was refused.
 */
#include "server/SoapSaxParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <memory>
#include <vector>

namespace km {
namespace {

constexpr uint32_t kChunkBytes = 256 * 1024;

struct ParseState {
    SaxHandler* handler = nullptr;
    xmlParserCtxtPtr ctxt = nullptr;
    bool refused = false;
    // Reused for each start tag; its views point into libxml2's buffers and are valid only during
    // the StartElement call.
    std::vector<SaxHandler::Attribute> attributes;
};

ParseState& StateOf(void* ctx) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

std::string_view View(const xmlChar* text) {
    // A null string from libxml2, such as the URI of an element without a namespace, becomes an
    // empty view.
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void Refuse(ParseState& state) {
    state.refused = true;
    xmlStopParser(state.ctxt);
}

void OnStartElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int,
                    const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    ParseState& state = StateOf(ctx);
    if (state.refused)
        return;
    state.attributes.clear();
    for (int i = 0; i < attributeCount; ++i) {
        // libxml2 passes five pointers per attribute: local name, prefix, namespace URI, and the
        // start and end of the value, which is not nul-terminated.
        const xmlChar** a = attributes + 5 * i;
        const auto* begin = reinterpret_cast<const char*>(a[3]);
        const auto* end = reinterpret_cast<const char*>(a[4]);
        state.attributes.push_back(
            {View(a[0]), View(a[2]), std::string_view(begin, static_cast<size_t>(end - begin))});
    }
    if (!state.handler->StartElement(View(localName), View(uri), state.attributes))
        Refuse(state);
}

void OnEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState& state = StateOf(ctx);
    if (!state.refused && !state.handler->EndElement())
        Refuse(state);
}

void OnCharacters(void* ctx, const xmlChar* text, int length) {
    ParseState& state = StateOf(ctx);
    if (state.refused)
        return;
    const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    if (!state.handler->Characters(piece))
        Refuse(state);
}

// A reply has no business declaring a document type: refusing it keeps
// entity definitions (and their expansion) out altogether.
void OnInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Refuse(StateOf(ctx));
}

void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    Refuse(StateOf(ctx));
}

void IgnoreError(void*, xmlErrorPtr) {}

xmlSAXHandler MakeHandler() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    // Whitespace, CDATA and ordinary text all reach the handler as Characters.
    sax.ignorableWhitespace = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.internalSubset = OnInternalSubset;
    // An external subset is refused the same way as an internal one.
    sax.externalSubset = OnInternalSubset;
    sax.entityDecl = OnEntityDecl;
    // Errors are not printed; a failure shows only in xmlParseChunk's result and in wellFormed.
    sax.serror = IgnoreError;
    return sax;
}

struct CtxtDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const {
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
    }
};

}  // namespace

bool ParseXmlStream(ReadStreamOnString& stream, SaxHandler& handler) {
    xmlSAXHandler sax = MakeHandler();
    std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(
        xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
    if (!ctxt)
        return false;
    ParseState state;
    state.handler = &handler;
    state.ctxt = ctxt.get();
    // Must be set before the first chunk, since every callback finds the state through it.
    ctxt->_private = &state;
    // XML_PARSE_HUGE lifts libxml2's default limits on text size, which one Base64 project can
    // exceed.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ctxt->sax->serror = IgnoreError;
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;

    std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
    for (;;) {
        uint32_t read = 0;
        stream.Read(chunk.get(), kChunkBytes, &read);
        // A read shorter than a chunk, zero bytes included, is the last: 600 KiB gives 256, 256
        // and 88 KiB, and 512 KiB ends with an empty chunk that only terminates the parse.
        const bool last = read < kChunkBytes;
        const int rc = xmlParseChunk(ctxt.get(), chunk.get(), static_cast<int>(read), last ? 1 : 0);
        // Any parse error, refusal or loss of well-formedness ends the parse at once.
        if (rc != 0 || state.refused || !ctxt->wellFormed)
            return false;
        if (last)
            break;
    }
    return ctxt->wellFormed && !state.refused;
}

}  // namespace km
