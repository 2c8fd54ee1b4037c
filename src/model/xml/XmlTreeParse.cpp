/*
 * Parses a whole document into a libxml2 tree through SAX2 callbacks, charging each node against a
 * byte budget and a depth limit. The state for this lives in a TreeState reached through the
 * parser context's _private. Each callback estimates what its node adds and charges it, and only
 * then calls libxml2's own SAX2 handler to build it. The first charge that does not fit stops the
 * parser, and every later callback does nothing. StartElement records whether the tag closed
 * itself, so that EndElement can add an empty text child to an element written with separate start
 * and end tags.
 */
#include "model/xml/XmlTreeParse.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>

namespace km {

namespace {

// Rough costs of the tree's nodes on a 64-bit build (structure plus the
// allocator's share); names live in the parser's dictionary.
constexpr uint64_t kNodeCost = sizeof(xmlNode) + 16;
// An attribute costs its structure plus a node for its value; the value's bytes are added per
// attribute in StartElement.
constexpr uint64_t kAttributeCost = sizeof(xmlAttr) + sizeof(xmlNode) + 48;
constexpr uint64_t kNamespaceCost = sizeof(xmlNs) + 32;

struct TreeState {
    uint64_t left;
    int maxDepth;
    // Set once the budget or the depth is exceeded, and never cleared during a parse.
    bool stopped = false;
    // The element just started, and whether its tag closed itself.
    xmlNodePtr started = nullptr;
    bool selfClosing = false;
};

TreeState& State(void* context) {
    // ParseXmlTree sets _private before parsing, so each callback finds the state of its own
    // parse.
    return *static_cast<TreeState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// False (and the parser stopped) once the tree would cost more than is left.
bool Charge(void* context, uint64_t bytes) {
    TreeState& state = State(context);
    if (state.stopped)
        return false;
    // Compares before subtracting so left never wraps: with left 100, a charge of 150 stops the
    // parse and leaves left at 100.
    if (bytes > state.left) {
        state.stopped = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return false;
    }
    state.left -= bytes;
    return true;
}

// Text appended to the last text child costs only its bytes.
bool ExtendsText(void* context, xmlElementType type) {
    const xmlNodePtr parent = static_cast<xmlParserCtxtPtr>(context)->node;
    // Charged as a new node only when the parent's last child is of another type; otherwise only
    // the bytes count.
    return parent && parent->last && parent->last->type == type;
}

void StartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                  const xmlChar** attributes) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(context);
    TreeState& state = State(context);
    // Namespaces come as prefix and URI pairs, and only the URI's length is added; each attribute
    // takes five pointers, and the last two bound its value.
    uint64_t cost = kNodeCost + kNamespaceCost * static_cast<uint64_t>(nbNamespaces);
    for (int i = 0; i < nbNamespaces; ++i)
        cost += namespaces[2 * i + 1] ? std::strlen(reinterpret_cast<const char*>(namespaces[2 * i + 1])) : 0;
    for (int i = 0; i < nbAttributes; ++i)
        cost += kAttributeCost + static_cast<uint64_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
    // nodeNr counts the elements already open; too deep a nesting charges one byte more than is
    // left, which stops the parser.
    if (ctxt->nodeNr > state.maxDepth) {
        Charge(context, state.left + 1);
        return;
    }
    if (!Charge(context, cost))
        return;
    // The node is built only after the charge succeeds, so a refused element never enters the
    // tree.
    xmlSAX2StartElementNs(context, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
    // As the streaming reader tells them apart: the parser stands on the
    // "/>" of a tag that closes itself.
    const xmlParserInputPtr input = ctxt->input;
    state.started = ctxt->node;
    state.selfClosing = input && input->cur && input->cur[0] == '/' && input->cur[1] == '>';
}

void EndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(context);
    TreeState& state = State(context);
    if (state.stopped)
        return;
    const xmlNodePtr node = ctxt->node;
    // An element with no children that is not the self-closing one just started, e.g. <a></a>,
    // gets an empty text node; if that charge fails, the parse stops.
    if (node && !node->children && !(node == state.started && state.selfClosing) &&
        Charge(context, kNodeCost)) {
        if (xmlNodePtr text = xmlNewDocTextLen(ctxt->myDoc, reinterpret_cast<const xmlChar*>(""), 0))
            xmlAddChild(node, text);
    }
    // Cleared so that a parent's end, which follows a child's, is not taken for a self-closing
    // tag.
    state.started = nullptr;
    xmlSAX2EndElementNs(context, localname, prefix, uri);
}

void Characters(void* context, const xmlChar* text, int length) {
    if (Charge(context,
               static_cast<uint64_t>(length) + (ExtendsText(context, XML_TEXT_NODE) ? 0 : kNodeCost)))
        xmlSAX2Characters(context, text, length);
}

void CData(void* context, const xmlChar* text, int length) {
    if (Charge(context, static_cast<uint64_t>(length) +
                            (ExtendsText(context, XML_CDATA_SECTION_NODE) ? 0 : kNodeCost)))
        xmlSAX2CDataBlock(context, text, length);
}

void Comment(void* context, const xmlChar* text) {
    if (Charge(context, kNodeCost + std::strlen(reinterpret_cast<const char*>(text))))
        xmlSAX2Comment(context, text);
}

void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
    // Instruction data can be null, as in <?target?>, and then counts as zero length.
    const uint64_t length = data ? std::strlen(reinterpret_cast<const char*>(data)) : 0;
    if (Charge(context, kNodeCost + length))
        xmlSAX2ProcessingInstruction(context, target, data);
}

}  // namespace

xmlDocPtr ParseXmlTree(xmlInputReadCallback read, void* context, uint64_t budget, int maxDepth) {
    // Without an encoding hint, libxml2 detects the encoding from the bytes.
    xmlParserCtxtPtr ctxt =
        xmlCreateIOParserCtxt(nullptr, nullptr, read, nullptr, context, XML_CHAR_ENCODING_NONE);
    if (!ctxt)
        return nullptr;
    // The state lives on this stack frame, and the context that points to it is freed before the
    // function returns.
    TreeState state{budget, maxDepth};
    ctxt->_private = &state;
    // NONET forbids network loads, HUGE lifts libxml2's own size limits so the budget here is the
    // bound, and NOBLANKS drops whitespace-only text.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE |
                                XML_PARSE_NOBLANKS);
    xmlSAXHandler* sax = ctxt->sax;
    // Only these handlers are replaced; the others keep the context's defaults.
    sax->startElementNs = StartElement;
    sax->endElementNs = EndElement;
    sax->characters = Characters;
    sax->cdataBlock = CData;
    sax->comment = Comment;
    sax->processingInstruction = Instruction;
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    // Taken out of the context so that the document is owned here, and is returned or freed below.
    ctxt->myDoc = nullptr;
    // Out of memory inside the parser ends it early without a well-formedness
    // error, but it stops the SAX calls.
    const bool ok = ctxt->wellFormed && !ctxt->disableSAX && !state.stopped;
    xmlFreeParserCtxt(ctxt);
    // A partial tree from a broken or stopped parse is discarded, so the caller gets either a full
    // tree or null.
    if (!ok && doc) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

}  // namespace km
