#include "model/xml/ProjectXmlParse.h"

#include <libxml/parser.h>

#include <climits>

namespace km {

namespace {

// Values of any length are allowed; without the limits that come with
// them, entity expansion would be unbounded, so a document that declares
// an entity is refused outright. Project files never declare any.
void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    parser->wellFormed = 0;
    xmlStopParser(parser);
}

}  // namespace

int ProjectXmlParseOptions()
{
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE |
           XML_PARSE_NOBLANKS;
}

xmlDocPtr ParseProjectXml(std::string_view text, const char* url)
{
    if (text.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    parser->sax->entityDecl = RefuseEntityDeclaration;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), url, nullptr,
                                      ProjectXmlParseOptions());
    if (doc && !parser->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(parser);
    return doc;
}

}  // namespace km
