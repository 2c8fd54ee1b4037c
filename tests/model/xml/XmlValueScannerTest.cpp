#include "model/xml/XmlValueScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace km {
namespace {

TEST(XmlValueScanner, OnlyTheValuesTakenAreNotCounted) {
    // Taken: the value of v in a tag of a. Quotes elsewhere (a comment, a
    // CDATA section, an instruction, a declaration, text) hide nothing: the
    // pull parser holds those whole.
    const XmlValueTaken taken = [](std::string_view element, std::string_view attribute) {
        return element == "a" && attribute == "v";
    };
    const struct {
        const char* text;
        size_t taken;
    } cases[] = {
        {"<a v=\"0123456789\" w='abc'>text \"q\"</a>", 10},
        {"<a\n w='abc'  v = 'x>y\"z'/><b/>", 5},
        {"<b v=\"xyz\"/><q:a v=\"xyz\"/><a q:v=\"xyz\"/><ab v=\"xyz\"/>", 0},
        {"<!-- <a v=\"0123456789\"> -->", 0},
        {"<![CDATA[ <a v=\"0123456789\"> ]]>", 0},
        {"<?pi <a v=\"0123456789\"?>", 0},
        {"<!DOCTYPE a SYSTEM \"0123456789\">", 0},
        {"<k>a v=\"0123456789\"</k>", 0},
        // Each ends where the parser ends it, not at the first '>' in it.
        {"<!-- a->b --><a v=\"xyz\"/>", 3},
        {"<![CDATA[ ]> ]]]><a v=\"xyz\"/>", 3},
        {"<?pi a?b>c ?><a v=\"xyz\"/>", 3},
        {"<!DOCTYPE k [<!-- \"q> --><?pi \"?>]><a v=\"xyz\"/>", 3},
        // A quote left open does not take the tags after it.
        {"<a v=\"x<b w=\"0123456789\"/>", 1},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        XmlValueScanner whole(taken);
        EXPECT_EQ(text.size() - c.taken, whole.Counted(text)) << text;
        // However the reads cut it.
        XmlValueScanner bytes(taken);
        uint64_t counted = 0;
        for (char ch : text)
            counted += bytes.Counted(std::string(1, ch));
        EXPECT_EQ(text.size() - c.taken, counted) << text;
    }
}

}  // namespace
}  // namespace km
