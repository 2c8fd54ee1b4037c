// Small files that expand into far more than a project: the reader must end
// in its error, quickly and within a bounded amount of memory.

#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/GzipStream.h"
#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlStreamReader.h"
#include "support/ThreadFaults.h"

namespace km {
namespace {

// A gzip stream fed piece by piece, so that a test never holds the
// inflated text.
class GzipWriter {
public:
    GzipWriter() { EXPECT_EQ(Z_OK, deflateInit2(&zs_, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY)); }
    ~GzipWriter() { deflateEnd(&zs_); }
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    void Feed(const std::string& data, int flush = Z_NO_FLUSH) {
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs_.avail_in = static_cast<uInt>(data.size());
        do {
            zs_.next_out = reinterpret_cast<Bytef*>(buffer_);
            zs_.avail_out = sizeof buffer_;
            deflate(&zs_, flush);
            out_.append(buffer_, sizeof buffer_ - zs_.avail_out);
        } while (zs_.avail_out == 0);
    }
    std::string Finish(const std::string& tail) {
        Feed(tail, Z_FINISH);
        return std::move(out_);
    }

private:
    z_stream zs_{};
    std::string out_;
    char buffer_[1 << 16];
};

// A gzip stream of head, unit repeated count times, and tail, built without
// ever holding the inflated text.
std::string GzipOfRepeats(const std::string& head, const std::string& unit, uint64_t count,
                          const std::string& tail) {
    GzipWriter gzip;
    gzip.Feed(head);
    constexpr uint64_t kPerChunk = 1 << 16;
    std::string chunk;
    for (uint64_t i = 0; i < kPerChunk; ++i)
        chunk += unit;
    for (uint64_t done = 0; done + kPerChunk <= count; done += kPerChunk)
        gzip.Feed(chunk);
    std::string rest;
    for (uint64_t i = 0; i < count % kPerChunk; ++i)
        rest += unit;
    gzip.Feed(rest);
    return gzip.Finish(tail);
}

// The same with count distinct parts, part(i) for each.
std::string GzipOfParts(const std::string& head, uint64_t count,
                        const std::function<std::string(uint64_t)>& part, const std::string& tail) {
    GzipWriter gzip;
    gzip.Feed(head);
    for (uint64_t i = 0; i < count; ++i)
        gzip.Feed(part(i));
    return gzip.Finish(tail);
}

// A name of size bytes of its own: stem and number, filled up with 'x'.
std::string NumberedName(const char* stem, uint64_t number, size_t size) {
    std::string name = stem + std::to_string(number);
    name.resize(size, 'x');
    return name;
}

#if defined(__SANITIZE_ADDRESS__)
#define KM_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KM_NO_MEMORY_LIMIT 1
#endif
#endif

// Reads bytes in a child under a memory limit of what the process maps
// and headroom more; the child exits 0 when the read ended in its error
// (in words, when they are given) or, with loads, when it loaded a project
// of one user.
void ExpectReadWithinMemory(const std::string& bytes, bool loads, rlim_t headroom,
                            const std::string& words = "") {
#if defined(KM_NO_MEMORY_LIMIT)
    static_cast<void>(headroom);
    Project project;
    XMLSerializer serializer(&project);
    const ReadResult read = serializer.LoadBytes(bytes);
    EXPECT_EQ(loads, read.ok);
    EXPECT_EQ(loads ? kXmlReadOk : kXmlReadNoProject, read.code);
    if (!words.empty()) {
        EXPECT_EQ(words, read.text);
    }
#else
    EXPECT_EXIT(
        {
            test::LimitAddressSpaceAbovePresent(static_cast<size_t>(headroom));
            Project project;
            XMLSerializer serializer(&project);
            const ReadResult read = serializer.LoadBytes(bytes);
            const bool ok = read.ok;
            const bool refused = !ok && read.code == kXmlReadNoProject && project.iterations.empty() &&
                                 (words.empty() || read.text == words);
            if (!(loads ? ok && project.user.size() == 1 : refused))
                std::fprintf(stderr, "read: ok %d, code %d, \"%s\"\n", ok, read.code, read.text.c_str());
            std::_Exit((loads ? ok && project.user.size() == 1 : refused) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// Streamed, and through the pull parser (whose thread must stop when the
// reader gives up, however far ahead it is).
void ExpectRefusedWithinMemory(const std::string& bytes, const std::string& words = "") {
    for (const uint64_t longNodeBytes : {uint64_t{0}, uint64_t{16}}) {
        SCOPED_TRACE(longNodeBytes ? "pull parser" : "push parser first");
        SetXmlLongNodeBytes(longNodeBytes);
        ExpectReadWithinMemory(bytes, false, rlim_t{256} << 20, words);
        SetXmlLongNodeBytes(0);
    }
}

TEST(XmlHostileFiles, UnknownElementsBeyondTheKeptCapEndTheRead) {
    // 500 MiB of empty unknown elements in about half a megabyte.
    const std::string bytes = GzipOfRepeats("<?xml version=\"1.0\"?><kestrelmonde><project>", "<x/>",
                                            (uint64_t{500} << 20) / 4, "</project></kestrelmonde>");
    EXPECT_LT(bytes.size(), size_t{600} << 10);
    ExpectRefusedWithinMemory(bytes);
}

TEST(XmlHostileFiles, NestingBeyondTheDepthLimitEndsTheRead) {
    // 50 million nested elements: the reader stops at its depth limit.
    const uint64_t depth = 50'000'000;
    std::string bytes = GzipOfRepeats("<?xml version=\"1.0\"?><kestrelmonde><project>", "<n>", depth, "");
    // The closing tags are never reached; a second member keeps the file
    // whole the way gzip writes it.
    bytes += GzipOfRepeats("", "</n>", depth, "</project></kestrelmonde>");
    EXPECT_LT(bytes.size(), size_t{700} << 10);
    ExpectRefusedWithinMemory(bytes);
}

TEST(XmlHostileFiles, DeclarationsOfADocumentTypeAreRefused) {
    // libxml2 keeps declarations whole and slows down with their number:
    // 300,000 element declarations in 800 KB took 3.7 s, two million 3 min.
    const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE kestrelmonde [";
    const std::string tail = "]><kestrelmonde><project/></kestrelmonde>";
    for (const char* declaration : {"<!ELEMENT kestrelmonde ANY>", "<!ATTLIST project name CDATA \"n\">",
                                    "<!NOTATION n SYSTEM \"n\">", "<!ENTITY e \"e\">"}) {
        Project project;
        XMLSerializer serializer(&project);
        const ReadResult read = serializer.LoadBytes(head + declaration + tail);
        EXPECT_FALSE(read) << declaration;
        EXPECT_EQ(kXmlReadNoProject, read.code) << declaration;
    }
    // Wherever the parser's reads cut the keyword.
    for (size_t pad = 0; pad < 4200; ++pad) {
        Project project;
        XMLSerializer serializer(&project);
        const std::string file = head + "<!--" + std::string(pad, 'x') + "--><!ELEMENT k ANY>" + tail;
        ASSERT_FALSE(serializer.LoadBytes(file)) << pad;
    }
    ExpectRefusedWithinMemory(GzipOfRepeats(head, "<!ELEMENT e ANY>", 2'000'000, tail));
}

TEST(XmlHostileFiles, ALongValueAndAFloodOfElementsLoadInBoundedMemory) {
    // A value too long for the streaming parser sends the read to the pull
    // parser, followed by half a million repeats of one user: the model
    // keeps one, and nothing else holds them (a tree of the file took some
    // 230 MB, more than the limit allows).
    const std::string head = "<?xml version=\"1.0\"?><kestrelmonde><project>";
    const std::string flood = "<user login=\"u\"/>";
    const uint64_t count = 500'000;
    const std::string tail = "</project></kestrelmonde>";
    const std::string longValue = "<project name=\"" + std::string(size_t{10} << 20, 'x') + "\">";
    ExpectReadWithinMemory(
        GzipOfRepeats("<?xml version=\"1.0\"?><kestrelmonde>" + longValue, flood, count, tail), true,
        rlim_t{160} << 20);

    // The same flood without the long value, streamed and (by a lowered
    // threshold) through the pull parser.
    const std::string streamed = GzipOfRepeats(head, flood, count, tail);
    for (const uint64_t longNodeBytes : {uint64_t{0}, uint64_t{1} << 10}) {
        SetXmlLongNodeBytes(longNodeBytes);
        Project project;
        XMLSerializer serializer(&project);
        EXPECT_TRUE(serializer.LoadBytes(streamed)) << longNodeBytes;
        SetXmlLongNodeBytes(0);
        EXPECT_EQ(std::vector<std::string>{"u"}, project.user) << longNodeBytes;
    }
}

TEST(XmlHostileFiles, NamesBeyondTheParsersDictionaryAreNoLackOfMemory) {
    // 400 distinct element names of 49,000 characters in some 22 KB: each
    // within the streaming parser's limit on a name, together beyond its
    // dictionary's, which libxml2 reports as memory running out. A save
    // over such a file said it had run out of memory, whatever was free.
    std::string text = "<?xml version=\"1.0\"?><kestrelmonde><project name=\"P\">";
    for (int i = 0; i < 400; ++i) {
        std::string name = "n" + std::to_string(i);
        name.resize(49'000, 'x');
        text += "<" + name + "/>";
    }
    text += "</project></kestrelmonde>";
    std::string packed;
    ASSERT_TRUE(DeflateGzip(text, packed));
    ASSERT_LT(packed.size(), size_t{64} << 10);
    // Streamed, and through the pull parser, which has no such limit: the
    // same answer.
    ReadResult reads[2];
    for (int path = 0; path < 2; ++path) {
        SetXmlLongNodeBytes(path ? 16 : 0);
        Project project;
        XMLSerializer serializer(&project);
        reads[path] = serializer.LoadBytes(packed);
        SetXmlLongNodeBytes(0);
        EXPECT_FALSE(reads[path].outOfMemory) << path << ": " << reads[path].text;
    }
    EXPECT_EQ(reads[0].ok, reads[1].ok);
    EXPECT_EQ(reads[0].code, reads[1].code);
    EXPECT_EQ(reads[0].text, reads[1].text);
}

TEST(XmlHostileFiles, LongNamesAndTagsEndTheReadEarlyWithTheirReason) {
    // Files of up to a megabyte beyond the push parser's limits on names:
    // the pull parser read them to their end, holding a tag several times
    // over (over 1 GB), before it refused them, or told its own failures
    // as bytes it could not take.
    const std::string head = "<?xml version=\"1.0\"?>";
    const std::string tooMuch = "more unknown content than a project of this size may hold";
    const std::string story = "<kestrelmonde><project name=\"P\"><iteration name=\"I\"><story description=\"";
    // Inside a day of a task, whose content the reader passes over.
    const std::string day =
        head + "<kestrelmonde><project name=\"P\"><iteration name=\"I\"><story><task><day index=\"0\">";
    const std::string dayEnd = "</day></task></story></iteration></project></kestrelmonde>";
    const auto skippedNames = [&](uint64_t count) {
        return GzipOfParts(
            day, count, [](uint64_t i) { return "<" + NumberedName("n", i, 49'000) + "/>"; }, dayEnd);
    };
    // A day holding tags elements of the model, each with values of
    // mebibytes under the names given: the reader passes them over.
    const auto valuesInADay = [&](const char* element, std::vector<const char*> names, int tags,
                                  uint64_t mebibytes) {
        GzipWriter gzip;
        gzip.Feed(day);
        const std::string mebibyte(size_t{1} << 20, 'x');
        for (int t = 0; t < tags; ++t) {
            gzip.Feed(std::string("<") + element);
            for (const char* name : names) {
                gzip.Feed(std::string(" ") + name + "=\"");
                for (uint64_t i = 0; i < mebibytes; ++i)
                    gzip.Feed(mebibyte);
                gzip.Feed("\"");
            }
            gzip.Feed("/>");
        }
        return gzip.Finish(dayEnd);
    };
    const std::string fourSelected =
        "<selectedNode name=\"P\"><selectedNode name=\"I\"><selectedNode name=\"S\"><selectedNode "
        "name=\"T\">";
    const std::string fourSelectedEnd = "</selectedNode></selectedNode></selectedNode></selectedNode>";
    struct Case {
        const char* what;
        std::string bytes;
        std::string words;
    };
    const Case cases[] = {
        {"5,000 attributes with names of 60,000 bytes in one tag",
         GzipOfParts(
             head + "<kestrelmonde><project name=\"P\"", 5000,
             [](uint64_t i) { return " " + NumberedName("a", i, 60'000) + "=\"v\""; }, "/></kestrelmonde>"),
         tooMuch},
        {"5,000 namespace prefixes of 49,000 bytes",
         GzipOfParts(
             head + "<kestrelmonde", 5000,
             [](uint64_t i) { return " xmlns:" + NumberedName("p", i, 49'000) + "=\"urn:p\""; },
             "><project/></kestrelmonde>"),
         tooMuch},
        {"another root holding names of 9 MiB",
         GzipOfParts(
             head + "<other>", 50,
             [](uint64_t i) { return "<" + NumberedName("n", i, size_t{9} << 20) + "/>"; }, "</other>"),
         "the root element is <other>, not <kestrelmonde>"},
        // The push parser's words for a name beyond its own limit.
        {"an element name of 12 MiB",
         GzipOfParts(
             head + "<kestrelmonde><project name=\"P\">", 1,
             [](uint64_t i) { return "<" + NumberedName("n", i, size_t{12} << 20) + "/>"; },
             "</project></kestrelmonde>"),
         "line 1: Name too long: NCName"},
        // The push parser's words for the same break in a short description.
        {"a text that breaks off in a description of 10 MiB",
         GzipOfRepeats(head + story, "d", size_t{10} << 20, ""), "line 1: AttValue: ' expected"},
        // Names the reader passes over were held by the parser's dictionary
        // uncounted: the first opened at 501 MB, the second reached the
        // inflate cap at 547 MB.
        {"10,000 element names of 49,000 bytes in a day", skippedNames(10'000), tooMuch},
        {"20,000 element names of 49,000 bytes in a day", skippedNames(20'000), tooMuch},
        // The model takes a description whole, but no value of a name it
        // does not know.
        {"a value of 300 MiB the reader does not take",
         GzipOfRepeats(head + "<kestrelmonde><project name=\"P\" notes=\"", "v", size_t{300} << 20,
                       "\"/></kestrelmonde>"),
         tooMuch},
        // Values the model takes where it reads their element, passed over
        // here: each opened, the first and the last at 1.5 GB.
        {"a story's description of 500 MiB in a day", valuesInADay("story", {"description"}, 1, 500),
         tooMuch},
        {"10 task names of 50 MiB in a day", valuesInADay("task", {"name"}, 10, 50), tooMuch},
        {"a story's name, description and short name of 165 MiB each in a day",
         valuesInADay("story", {"name", "description", "shortName"}, 1, 165), tooMuch},
        // Nor on a second project, which ends the read only once it is read.
        {"a second project's name of 500 MiB",
         GzipOfRepeats(head + "<kestrelmonde><project/><project name=\"", "x", size_t{500} << 20,
                       "\"/></kestrelmonde>"),
         tooMuch},
        // Nor a name of the remembered selection after the four it keeps:
        // taken and dropped, each opened in 15 to 21 s at 1.57 GB, and a save
        // wrote it no more.
        {"a fifth selected node's name of 500 MiB, nested",
         GzipOfRepeats(head + "<kestrelmonde><project>" + fourSelected + "<selectedNode name=\"", "x",
                       size_t{500} << 20, "\"/>" + fourSelectedEnd + "</project></kestrelmonde>"),
         tooMuch},
        {"a fifth selected node's name of 500 MiB, beside the four",
         GzipOfRepeats(
             head + "<kestrelmonde><project>" + fourSelected + fourSelectedEnd + "<selectedNode name=\"", "x",
             size_t{500} << 20, "\"/></project></kestrelmonde>"),
         tooMuch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.bytes.size(), size_t{1200} << 10);
        ExpectRefusedWithinMemory(c.bytes, c.words);
    }
    Project project;
    XMLSerializer serializer(&project);
    EXPECT_EQ(cases[4].words, serializer.LoadBytes(head + story + "ddd").text);
}

TEST(XmlHostileFiles, ALongValueBeyondTheMemoryLeftIsToldAsMemory) {
#if defined(KM_NO_MEMORY_LIMIT)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#else
    // Values the model takes, of log lines (whose line ends the parser
    // copies out of the text), longer than the memory left: the parser went
    // on after its failure and took the rest of the value for content it
    // bounds, and the read said so instead of memory.
    const std::string head = "<?xml version=\"1.0\"?><kestrelmonde>";
    const std::string line = "2026-03-04 09:00:00.000 INFO [worker-1] GET /api/stories/1000 200 in 7 ms&#10;";
    const uint64_t lines = (uint64_t{400} << 20) / line.size();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a project's name", GzipOfRepeats(head + "<project name=\"", line, lines, "\"/></kestrelmonde>")},
        {"a story's description", GzipOfRepeats(head + "<project><iteration><story description=\"", line,
                                                lines, "\"/></iteration></project></kestrelmonde>")},
    };
    // Where memory runs out (which of the parser's buffers, or ours) moves
    // with the memory left.
    for (const auto& c : cases) {
        for (const size_t headroom : {size_t{192} << 20, size_t{384} << 20, size_t{640} << 20}) {
            SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(headroom >> 20) + " MiB left");
            EXPECT_EXIT(
                {
                    test::LimitAddressSpaceAbovePresent(headroom);
                    Project project;
                    XMLSerializer serializer(&project);
                    const ReadResult read = serializer.LoadBytes(c.bytes);
                    const bool told = !read.ok && read.outOfMemory && read.text == "out of memory";
                    if (!told)
                        std::fprintf(stderr, "read: ok %d, memory %d, \"%s\"\n", read.ok, read.outOfMemory,
                                     read.text.c_str());
                    std::_Exit(told ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
#endif
}

TEST(XmlHostileFiles, APullParserWithoutAThreadIsToldAsMemory) {
#if defined(KM_NO_MEMORY_LIMIT)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#else
    // The parser's thread could not start: the read says why, not that the
    // text broke off.
    EXPECT_EXIT(
        {
            SetXmlLongNodeBytes(16);
            if (!test::LeaveNoThreadToStart(size_t{6} << 20))
                std::_Exit(3);
            Project project;
            XMLSerializer serializer(&project);
            const ReadResult read = serializer.LoadBytes(
                "<?xml version=\"1.0\"?><kestrelmonde><project name=\"longer than the "
                "bound\"/></kestrelmonde>");
            const bool told = !read.ok && read.outOfMemory && read.text == "out of memory";
            if (!told)
                std::fprintf(stderr, "read: ok %d, memory %d, \"%s\"\n", read.ok, read.outOfMemory,
                             read.text.c_str());
            std::_Exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

std::string ZlibOf(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 6);
    out.resize(size);
    return out;
}

// text (UTF-8) in another encoding, with a byte-order mark before it.
std::string Encoded(const std::string& text, const char* encoding, const std::string& mark = "") {
    iconv_t converter = iconv_open(encoding, "UTF-8");
    EXPECT_NE(reinterpret_cast<iconv_t>(-1), converter) << encoding;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* next = out.data();
    size_t room = out.size();
    EXPECT_NE(static_cast<size_t>(-1), iconv(converter, &in, &inLeft, &next, &room)) << encoding;
    iconv_close(converter);
    out.resize(out.size() - room);
    return mark + out;
}

struct Encoding {
    const char* what;
    const char* iconvName;
    const char* declared;
    std::string mark;
};

const Encoding kEncodings[] = {
    {"UTF-16LE with BOM", "UTF-16LE", "UTF-16", "\xFF\xFE"},
    {"UTF-16BE with BOM", "UTF-16BE", "UTF-16", "\xFE\xFF"},
    {"UTF-16LE", "UTF-16LE", "UTF-16", ""},
    {"UTF-16BE", "UTF-16BE", "UTF-16", ""},
    {"UCS-4LE", "UCS-4LE", "ISO-10646-UCS-4", ""},
    {"UCS-4BE", "UCS-4BE", "ISO-10646-UCS-4", ""},
    {"EBCDIC", "IBM037", "IBM037", ""},
};

std::string Declaration(const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
}

// Entities that expand a hundred-millionfold, and the library's quadratic
// declarations besides.
std::string ExpandingDocumentType() {
    std::string type = "<!DOCTYPE kestrelmonde [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i) {
        type += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            type += "&a" + std::to_string(i - 1) + ";";
        type += "\">";
    }
    return type + "]>";
}

TEST(XmlHostileFiles, ProjectsInOtherEncodingsLoad) {
    const std::string body = "<kestrelmonde><project name=\"R\xC3\xA9sum\xC3\xA9\"/></kestrelmonde>";
    for (const Encoding& e : kEncodings) {
        Project project;
        XMLSerializer serializer(&project);
        EXPECT_TRUE(serializer.LoadBytes(Encoded(Declaration(e.declared) + body, e.iconvName, e.mark)))
            << e.what;
        EXPECT_EQ("R\xC3\xA9sum\xC3\xA9", project.name) << e.what;
    }
}

TEST(XmlHostileFiles, DocumentTypesInEveryEncodingAreRefused) {
    // The byte screen saw none of these: the parser read the declarations
    // in its own decoding (a 294-byte file ran for minutes at 3.2 GB and
    // then opened as an empty project).
    const std::string body = "<kestrelmonde><project name=\"&a9;\"/></kestrelmonde>";
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.what);
        const std::string text =
            Encoded(Declaration(e.declared) + ExpandingDocumentType() + body, e.iconvName, e.mark);
        std::string packed;
        ASSERT_TRUE(DeflateGzip(text, packed));
        ExpectRefusedWithinMemory(packed);

        // The same as a server reply.
        Project project;
        XMLSerializer serializer(&project);
        const std::string form = std::string(8, '\0') + ZlibOf(text);
        std::vector<uint8_t> bytes(form.begin(), form.end());
        bytes[0] = static_cast<uint8_t>(text.size());
        bytes[1] = static_cast<uint8_t>(text.size() >> 8);
        bytes[2] = static_cast<uint8_t>(text.size() >> 16);
        const ReadResult read = serializer.Decompress(bytes);
        EXPECT_FALSE(read);
        EXPECT_EQ(kXmlReadNoProject, read.code);
        EXPECT_TRUE(project.iterations.empty());
    }
    // A declaration that names an encoding in which other bytes spell "<!".
    Project project;
    XMLSerializer serializer(&project);
    EXPECT_FALSE(
        serializer.LoadBytes("<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADwAIQ-ENTITY a "
                             "\"b\"+AD4-<kestrelmonde><project/></kestrelmonde>"));
}

TEST(XmlHostileFiles, TextsTheParserCannotDecodeAreRefused) {
    for (const std::string& text :
         {std::string("\x00\x00<\x00", 4),
          std::string("<?xml version=\"1.0\" encoding=\"no-such\"?><kestrelmonde/>"),
          Encoded("<kestrelmonde><project/></kestrelmonde>", "UTF-16LE") + "\x00",
          // The pull parser took a zero byte for the end, the streaming one failed.
          std::string("<kestrelmonde><project/></kestrelmonde>\0\0", 41)}) {
        Project project;
        XMLSerializer serializer(&project);
        const ReadResult read = serializer.LoadBytes(text);
        EXPECT_FALSE(read);
        EXPECT_EQ(kXmlReadNoProject, read.code);
    }
}

}  // namespace
}  // namespace km
