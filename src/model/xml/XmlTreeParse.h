#pragma once
// The whole-file parse behind the project reader, for the rare file that
// holds a single value, text or comment too long for the streaming parser
// (see XmlStreamReader.cpp): libxml2's pull parser reads such a node in
// linear time, but builds a tree of the whole file, so what it may build is
// capped.

#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <cstdint>

namespace km {

// Parses the text read through read (with context) into a tree, without
// network or entity loading. The tree may cost about budget bytes (its
// nodes and their text, as estimated while it grows) and nest maxDepth
// elements deep; beyond either the parse stops. Null when the text is
// broken, beyond a bound or memory ran out. An element written as a start
// and an end tag with nothing between gets an empty text child, so that a
// reader walking the tree sees it as the streaming reader does (not empty,
// with an end).
xmlDocPtr ParseXmlTree(xmlInputReadCallback read, void* context, uint64_t budget, int maxDepth);

}  // namespace km
