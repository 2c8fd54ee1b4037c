#pragma once
// The nodes of a file as libxml2's streaming reader would report them,
// made by SAX handlers without a tree: from the push parser on the reading
// thread (XmlPushNodes), or from the pull parser on a thread of its own
// (XmlEventNodes). The push parser takes quadratic time over a single node
// of many megabytes (a value, a comment); the pull parser reads such a node
// in linear time. Its nodes are handed over in batches through a short
// queue, so memory stays a few batches plus the longest node.

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/xml/XmlValueScanner.h"

namespace km {

struct XmlEventNode {
    int type;
    int depth;
    // Offsets into the batch's text, each string ended by a zero byte.
    size_t name;
    size_t value;
    size_t firstAttribute;
    size_t attributeCount;
    bool plain;  // in no namespace
    bool empty;  // an element whose tag closes itself
};

struct XmlEventAttribute {
    size_t name;
    size_t value;  // an index into the batch's values when own
    bool plain;
    bool own = false;
};

struct XmlEventBatch {
    std::vector<XmlEventNode> nodes;
    std::vector<XmlEventAttribute> attributes;
    // Starts with a zero byte: the offset of an absent string.
    std::string text = std::string(1, '\0');
    // Long values, each in a string of its own that the reader may take
    // (a pasted log in a description is not copied again), and their bytes.
    std::vector<std::string> values;
    uint64_t valueBytes = 0;
};

struct XmlEventQueue;

// Walks the nodes of a batch as the streaming reader's accessors do.
class XmlBatchCursor {
public:
    int Type() const { return Node().type; }
    int Depth() const { return Node().depth; }
    const char* Name() const { return Text(attribute_ ? attribute_->name : Node().name); }
    const char* Value() const {
        if (attribute_ && attribute_->own)
            return batch_->values[attribute_->value].c_str();
        return Text(attribute_ ? attribute_->value : Node().value);
    }
    // The current attribute's value, moved out of the batch where it is
    // long (Value() is then empty): the model takes it without a copy.
    std::string TakeValue() {
        if (attribute_ && attribute_->own)
            return std::move(batch_->values[attribute_->value]);
        return Value();
    }
    bool IsPlain() const { return attribute_ ? attribute_->plain : Node().plain; }
    bool IsEmptyElement() const { return !attribute_ && Node().empty; }
    bool FirstAttribute() {
        const XmlEventNode& node = Node();
        attribute_ = node.attributeCount ? &batch_->attributes[node.firstAttribute] : nullptr;
        return attribute_ != nullptr;
    }
    bool NextAttribute() {
        if (!attribute_)
            return false;
        const XmlEventNode& node = Node();
        const XmlEventAttribute* next = attribute_ + 1;
        if (next == batch_->attributes.data() + node.firstAttribute + node.attributeCount)
            return false;
        attribute_ = next;
        return true;
    }
    void ToElement() { attribute_ = nullptr; }

protected:
    const XmlEventNode& Node() const { return batch_->nodes[index_]; }
    const char* Text(size_t offset) const { return batch_->text.data() + offset; }

    XmlEventBatch* batch_ = nullptr;
    size_t index_ = 0;
    const XmlEventAttribute* attribute_ = nullptr;
};

// Reads the nodes parsed from what read delivers (with context), without
// network or entity loading, with the streaming reader's options. Read
// returns 1 for a node, 0 at the end of a well-formed text and -1 once the
// text is broken, nests deeper than maxDepth, holds a node (a tag with its
// names and values, a text, a comment) longer than maxNodeBytes or more
// than maxNodeBytes of names in all, or memory ran out on either side. A
// node is measured as the parser takes it in, so memory stays near the
// bound however long the node is, but for the values that places tell the
// model takes whole where it reads their element (what read delivers
// bounds them). With utf8, the
// text is read as UTF-8 whatever encoding it declares. The parser's errors
// go to onError with errorContext, on the parser's thread. Destroying it
// stops the parser and waits for its thread, so read's and onError's
// contexts must outlive it.
class XmlEventNodes final : public XmlBatchCursor {
public:
    XmlEventNodes(xmlInputReadCallback read, void* context, int maxDepth, bool utf8, uint64_t maxNodeBytes,
                  const XmlModelPlaces* places, xmlStructuredErrorFunc onError, void* errorContext);
    ~XmlEventNodes();
    XmlEventNodes(const XmlEventNodes&) = delete;
    XmlEventNodes& operator=(const XmlEventNodes&) = delete;

    int Read();
    // After Read's -1: the read ended for want of memory (or of a thread).
    bool OutOfMemory() const;
    // After Read's -1: a node or names beyond maxNodeBytes ended the read.
    bool TooLong() const;

private:
    std::unique_ptr<XmlEventQueue> queue_;
    std::unique_ptr<XmlEventBatch> owned_;
    int end_ = 1;  // 1 until the last batch is read, then Read's last answer
    bool outOfMemory_ = false;
    std::thread thread_;
};

class XmlPushProducer;

// The same nodes from libxml2's push parser on the caller's thread, with
// the library's own limits on sizes and depth: each Read that finds its
// batch used up hands the parser the next piece of what read delivers, and
// the element's attributes arrive as the parser's arrays. The push parser
// looks a node it has not seen the end of over again for every piece, so
// a node longer than longNodeBytes (or one that would be looked over too
// often) ends the read with TooLong(), as do names beyond the parser's
// dictionary limit; the pull parser reads such a file.
// The parser's errors go to onError with errorContext.
class XmlPushNodes final : public XmlBatchCursor {
public:
    XmlPushNodes(xmlInputReadCallback read, void* context, int maxDepth, bool utf8, uint64_t longNodeBytes,
                 xmlStructuredErrorFunc onError, void* errorContext);
    ~XmlPushNodes();
    XmlPushNodes(const XmlPushNodes&) = delete;
    XmlPushNodes& operator=(const XmlPushNodes&) = delete;

    int Read();
    bool TooLong() const;
    // The read ended for want of memory.
    bool OutOfMemory() const;

private:
    std::unique_ptr<XmlPushProducer> producer_;
    int end_ = 1;
};

}  // namespace km
