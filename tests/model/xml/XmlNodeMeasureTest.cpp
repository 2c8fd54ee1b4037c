#include "model/xml/XmlNodeMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace km {
namespace {

TEST(XmlNodeMeasure, ALongValueTakenCountsNothingWhereverTheNodeStarts) {
    // A node of a long value after short nodes, the last of which the
    // parser reached with the long node's start already handed over; in
    // the second row the kept bytes wrap around inside its tag.
    const XmlModelPlaces places = {
        [](XmlPlace parent, std::string_view element, bool&) {
            return parent == kXmlDocument && element == "a" ? XmlPlace{kXmlDocument + 1} : kXmlNotRead;
        },
        [](XmlPlace place, std::string_view attribute) {
            return place == kXmlDocument + 1 && attribute == "v";
        },
        nullptr,
    };
    const uint64_t value = 3 * XmlNodeMeasure::kLookCloser;
    const struct {
        const char* what;
        uint64_t before;
        const char* attribute;
        bool positionKnown;
        XmlPlace parent;
        bool counted;
    } cases[] = {
        {"taken", 1000, "v", true, kXmlDocument, false},
        {"taken, where the kept bytes wrap around in its tag", 4 * XmlNodeMeasure::kLookCloser - 5, "v", true,
         kXmlDocument, false},
        {"not taken", 1000, "w", true, kXmlDocument, true},
        {"taken, where the parser's position is unknown", 1000, "v", false, kXmlDocument, true},
        {"in content the model passes over", 1000, "v", true, kXmlNotRead, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlNodeMeasure measure(&places);
        const std::string shortNode = "<b>text</b>\n";
        std::string shortNodes;
        while (shortNodes.size() < c.before)
            shortNodes += shortNode;
        shortNodes.resize(c.before);
        measure.Took(shortNodes);
        const std::string start = std::string("<a x='1' ") + c.attribute + "=\"";
        measure.Took(start);
        measure.NodeReached(c.positionKnown ? std::optional<uint64_t>(start.size()) : std::nullopt);
        // Short, a node is measured by its bytes; long, by what counts.
        uint64_t most = 0;
        const std::string piece(4000, 'x');
        for (uint64_t handed = 0; handed < value; handed += piece.size()) {
            measure.Took(piece);
            most = std::max(most, measure.Bytes({c.parent, false}));
        }
        if (c.counted) {
            EXPECT_GE(measure.Bytes({c.parent, false}), value);
        } else {
            EXPECT_LE(most, XmlNodeMeasure::kLookCloser + piece.size());
            EXPECT_LT(measure.Bytes({c.parent, false}), 64u);
        }
    }
}

}  // namespace
}  // namespace km
