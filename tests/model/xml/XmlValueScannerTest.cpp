#include "model/xml/XmlValueScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace km {
namespace {

// A model that reads <r> at the top, <a> in it (only the first <a> in an
// <a>), and takes the value of v on <a>.
constexpr XmlPlace kR = kXmlDocument + 1;
constexpr XmlPlace kA = kXmlDocument + 2;

XmlPlace Child(XmlPlace parent, std::string_view element, bool& once) {
    if (parent == kXmlDocument && element == "r")
        return kR;
    once = parent == kA;
    return (parent == kR || parent == kA) && element == "a" ? kA : kXmlNotRead;
}

bool Takes(XmlPlace place, std::string_view attribute) {
    return place == kA && attribute == "v";
}

// Two <a> in all.
uint32_t Most(XmlPlace place) {
    return place == kA ? 2 : 0;
}

constexpr XmlModelPlaces kPlaces = {Child, Takes, Most};

TEST(XmlValueScanner, OnlyTheValuesTakenAreNotCounted) {
    // Taken: the value of v in the node's own tag of a, where a is read.
    // Quotes elsewhere (a comment, a CDATA section, an instruction, a
    // declaration, text) hide nothing: the pull parser holds those whole.
    const XmlParent inR{kR, false};
    const struct {
        const char* text;
        size_t taken;
        XmlParent parent;
    } cases[] = {
        {"<a v=\"0123456789\" w='abc'>text \"q\"</a>", 10, inR},
        {"<a\n w='abc'  v = 'x>y\"z'/><b/>", 5, inR},
        {"<b v=\"xyz\"/><q:a v=\"xyz\"/><a q:v=\"xyz\"/><ab v=\"xyz\"/>", 0, inR},
        {"<!-- <a v=\"0123456789\"> -->", 0, inR},
        {"<![CDATA[ <a v=\"0123456789\"> ]]>", 0, inR},
        {"<?pi <a v=\"0123456789\"?>", 0, inR},
        {"<!DOCTYPE a SYSTEM \"0123456789\">", 0, inR},
        {"<k>a v=\"0123456789\"</k>", 0, inR},
        // Each ends where the parser ends it, not at the first '>' in it.
        {"<!-- a->b --><a v=\"xyz\"/>", 3, inR},
        {"<![CDATA[ ]> ]]]><a v=\"xyz\"/>", 3, inR},
        {"<?pi a?b>c ?><a v=\"xyz\"/>", 3, inR},
        {"<!DOCTYPE k [<!-- \"q> --><?pi \"?>]><a v=\"xyz\"/>", 3, inR},
        // A quote left open does not take the tags after it.
        {"<a v=\"x<b w=\"0123456789\"/>", 1, inR},
        // Only where the model reads the element: not in content it passes
        // over, not in the second <a> of an <a>, not after the node's own
        // tag (an end tag is one), and not in a default namespace, which
        // counts the bytes not counted before it.
        {"<a v=\"0123456789\"/>", 0, XmlParent{kXmlNotRead, false}},
        {"<a v=\"0123456789\"/>", 0, XmlParent{kXmlDocument, false}},
        {"<a v=\"0123456789\"/>", 10, XmlParent{kA, false}},
        {"<a v=\"0123456789\"/>", 0, XmlParent{kA, true}},
        {"text<a v=\"0123456789\"/>", 10, inR},
        {"<b/><a v=\"0123456789\"/>", 0, inR},
        {"</b><a v=\"0123456789\"/>", 0, inR},
        {"<a v=\"0123456789\" xmlns=\"urn:x\" v=\"xyz\"/>", 0, inR},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        XmlValueScanner whole(&kPlaces, c.parent);
        EXPECT_EQ(text.size() - c.taken, whole.Counted(text)) << text;
        // However the reads cut it.
        XmlValueScanner bytes(&kPlaces, c.parent);
        uint64_t counted = 0;
        for (char ch : text)
            counted += bytes.Counted(std::string(1, ch));
        EXPECT_EQ(text.size() - c.taken, counted) << text;
    }
}

TEST(XmlValueScanner, NoValueIsTakenBeyondTheMostElementsThePlaceReads) {
    // The model takes the values of the first two <a> it reads and drops
    // a third one's, which is then content like any other.
    XmlPlaceTally tally;
    const std::string text = "<a v=\"0123456789\"/>";
    for (int met = 0; met < 3; ++met) {
        XmlValueScanner scanner(&kPlaces, XmlParent{kR, false}, &tally);
        EXPECT_EQ(text.size() - (met < 2 ? 10 : 0), scanner.Counted(text)) << met;
        tally.Met(kA);
    }
}

}  // namespace
}  // namespace km
