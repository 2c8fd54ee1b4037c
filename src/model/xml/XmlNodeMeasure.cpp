/*
 * Counts the bytes handed to the parser and where the current node began, keeping the last kRecent
 * in a ring. Bytes answers the raw span until a node passes kLookCloser; a scanner then counts
 * from the ring and, through Took, each later piece.
 */
#include "model/xml/XmlNodeMeasure.h"

#include <algorithm>
#include <cstring>

namespace km {

void XmlNodeMeasure::Took(std::string_view bytes) {
    if (recent_.empty())
        recent_.resize(kRecent);
    // Only the last kRecent bytes are kept.
    const std::string_view kept = bytes.substr(bytes.size() - std::min<uint64_t>(bytes.size(), kRecent));
    // Ring slot of kept's first byte, its offset modulo kRecent: with handed_ = kRecent + 10 and
    // 100 bytes, slot 10.
    const uint64_t at = (handed_ + bytes.size() - kept.size()) % kRecent;
    const size_t first = std::min<size_t>(kept.size(), kRecent - at);
    std::memcpy(recent_.data() + at, kept.data(), first);
    std::memcpy(recent_.data(), kept.data() + first, kept.size() - first);
    handed_ += bytes.size();
    if (scanner_)
        counted_ += scanner_->Counted(bytes);
}

void XmlNodeMeasure::NodeReached(std::optional<uint64_t> unparsed) {
    scanner_.reset();
    // Once unknown, the position stays unknown.
    positionKnown_ = positionKnown_ && unparsed && *unparsed <= handed_;
    nodeStart_ = positionKnown_ ? handed_ - *unparsed : handed_;
}

uint64_t XmlNodeMeasure::Bytes(XmlParent parent) {
    const uint64_t since = handed_ - nodeStart_;
    // since ≤ kRecent guarantees the node's start is still in the ring.
    if (!scanner_ && positionKnown_ && since > kLookCloser && since <= kRecent) {
        // From the node's start, where the parser stood in text.
        scanner_.emplace(places_, parent, tally_);
        const uint64_t at = nodeStart_ % kRecent;
        const uint64_t first = std::min(since, kRecent - at);
        counted_ = scanner_->Counted(std::string_view(recent_.data() + at, first));
        counted_ += scanner_->Counted(std::string_view(recent_.data(), since - first));
    }
    return scanner_ ? counted_ : since;
}

}  // namespace km
