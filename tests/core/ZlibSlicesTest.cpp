// A zlib stream deflated in slices reads back whole with a plain inflater,
// and the slices' priming keeps it about as small as one deflated whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/ZlibSlices.h"

namespace km {
namespace {

std::string Inflated(const std::vector<uint8_t>& stream, size_t size) {
    std::string text(size + 1, '\0');
    uLongf produced = static_cast<uLongf>(text.size());
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, stream.data(),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return "(not a zlib stream)";
    text.resize(produced);
    return text;
}

std::string Repetitive(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "<task no=\"" + std::to_string(i % 97) + "\" name=\"Write the report\"/>\n";
    text.resize(size);
    return text;
}

std::string Random(size_t size) {
    std::mt19937 random(7);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

TEST(ZlibSlicesTest, ReadsBackWholeWhereverTheSlicesEnd) {
    struct Case {
        const char* what;
        std::string text;
        size_t slice;
    };
    const Case cases[] = {
        {"empty", "", 1000},
        {"one byte", "x", 1000},
        {"exactly one slice", Repetitive(1000), 1000},
        {"one byte over a slice", Repetitive(1001), 1000},
        {"many slices", Repetitive(250'000), 1000},
        {"slices smaller than the window", Repetitive(100'000), 100},
        {"incompressible", Random(50'000), 4096},
        {"default slices", Repetitive(3'000'000), size_t{1} << 20},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = {0xAB};  // appended after what is there
        ASSERT_TRUE(DeflateZlibInSlices(c.text, stream, c.slice)) << c.what;
        EXPECT_EQ(stream[0], 0xAB) << c.what;
        stream.erase(stream.begin());
        EXPECT_EQ(Inflated(stream, c.text.size()), c.text) << c.what;
    }
}

// Rows with varying numbers, as a project's text has.
std::string Rows(size_t size) {
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size)
        text += "<day no=\"" + std::to_string(random() % 400) + "\" done=\"" +
                std::to_string(random() % 1000) + "\" left=\"" + std::to_string(random() % 50) + "\"/>\n";
    return text;
}

TEST(ZlibSlicesTest, PrimedSlicesDeflateAboutAsWellAsTheWhole) {
    const std::string text = Rows(2'000'000);
    std::vector<uint8_t> sliced;
    ASSERT_TRUE(DeflateZlibInSlices(text, sliced, 4096));
    std::vector<uint8_t> whole(compressBound(static_cast<uLong>(text.size())));
    uLongf size = static_cast<uLongf>(whole.size());
    ASSERT_EQ(compress2(whole.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), 6),
              Z_OK);
    // Slices this small cost their own block headers (about 5% here); each
    // one unprimed would also start its matches from nothing (about 23%).
    EXPECT_LT(sliced.size(), size + size / 10);
}

}  // namespace
}  // namespace km
