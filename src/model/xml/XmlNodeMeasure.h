#pragma once
// What the pull parser holds of the node it is reading, as the bytes come
// in: those handed to it since the last node reached the handlers, but for
// the values the model takes whole where it reads their element
// (XmlValueScanner.h), which may be as long as the inflated text. Nearly
// every node is short and is measured by its bytes alone; one that passes
// kLookCloser is looked at byte by byte from where it started, so the
// common read pays a copy of its bytes only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/xml/XmlValueScanner.h"

namespace km {

class XmlNodeMeasure {
public:
    // places null: every byte counts. tally: the elements met so far, as
    // the handlers count them.
    explicit XmlNodeMeasure(const XmlModelPlaces* places, const XmlPlaceTally* tally = nullptr)
        : places_(places), tally_(tally) {}

    // Bytes handed to the parser.
    void Took(std::string_view bytes);
    // A node has reached the handlers, with unparsed of the bytes handed
    // over still ahead of the parser. Without it (a parser that decodes the
    // text itself counts other bytes) this and every later node is measured
    // by its bytes alone.
    void NodeReached(std::optional<uint64_t> unparsed);
    // The bytes of the node being read so far, which stands in parent.
    uint64_t Bytes(XmlParent parent);

    static constexpr uint64_t kLookCloser = uint64_t{1} << 20;

private:
    // The bytes kept to look at a node that grows long from its start.
    static constexpr uint64_t kRecent = 2 * kLookCloser;

    const XmlModelPlaces* places_;
    const XmlPlaceTally* tally_;
    std::vector<char> recent_;  // the last kRecent bytes, at their offset modulo kRecent
    uint64_t handed_ = 0;
    uint64_t nodeStart_ = 0;
    bool positionKnown_ = true;
    // While a long node is looked at: what it counts so far.
    std::optional<XmlValueScanner> scanner_;
    uint64_t counted_ = 0;
};

}  // namespace km
