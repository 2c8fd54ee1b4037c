// A server copy the window cannot read: the message says why in the
// reader's words (memory, the inflate cap, the reader's bound), as the open
// of a file does, in the window's language, and no document opens.
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ServerWindowFixture.h"
#include "support/ThreadFaults.h"

namespace km::test {
namespace {

// The server form of head, unit repeated count times and tail, claiming
// length bytes of text (0: its true length), built without ever holding
// the text.
std::vector<uint8_t> ServerFormOfRepeats(const std::string& head, const std::string& unit, uint64_t count,
                                         const std::string& tail, uint64_t length = 0) {
    if (length == 0)
        length = head.size() + unit.size() * count + tail.size();
    std::vector<uint8_t> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    z_stream zs{};
    EXPECT_EQ(Z_OK, deflateInit(&zs, 9));
    std::vector<uint8_t> buffer(size_t{1} << 16);
    const auto feed = [&](const std::string& data, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        do {
            zs.next_out = buffer.data();
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    constexpr uint64_t kPerChunk = 1 << 16;
    std::string chunk;
    for (uint64_t i = 0; i < std::min(count, kPerChunk); ++i)
        chunk += unit;
    for (uint64_t done = 0; done + kPerChunk <= count; done += kPerChunk)
        feed(chunk, Z_NO_FLUSH);
    chunk.resize(unit.size() * (count % kPerChunk));
    feed(chunk, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

const std::string kHead = "<?xml version=\"1.0\"?><kestrelmonde><project name=\"Apollo\">";
const std::string kTail = "</project></kestrelmonde>";

// Bert's "Apollo", whose copy the service then hands out as bytes.
Guid StoreCopy(ProjectServiceFake& service, const std::vector<uint8_t>& bytes) {
    Project project;
    project.id = NewGuid();
    project.serverDocumentName = "Apollo";
    project.user = {"anna", "bert"};
    std::vector<uint8_t> form;
    EXPECT_TRUE(XMLSerializer::NewDocument(&project)->Compress(form));
    service.StoreAs("bert", form);
    // As the copy went in: a revision stamped into it would read it first.
    service.StampRevisions(false);
    service.ReplaceCopy(GuidToString(project.id), bytes, true);
    return project.id;
}

TEST_F(ServerWindowTest, AnUnreadableCopyIsToldInTheReadersWords) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"a copy that inflates beyond the length it gives",
         ServerFormOfRepeats(kHead, "<x/>", 1000, kTail, 600),
         "the compressed data inflates to more than 600 bytes"},
        // 100 MiB of elements in some 100 KB.
        {"a copy of more than its size may hold", ServerFormOfRepeats(kHead, "<x/>", (100 << 20) / 4, kTail),
         "more unknown content than a project of this size may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted->shown.clear();
        const Guid id = StoreCopy(service, c.bytes);
        EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
        EXPECT_TRUE(app->Documents().Documents().empty());
        ASSERT_EQ(scripted->shown.size(), 1u);
        EXPECT_EQ(scripted->Text(0), std::string("Cannot read data from server\n") + c.reason);
    }
}

TEST_F(GermanServerWindowTest, AnUnreadableCopyIsToldInTheWindowsLanguage) {
    const Guid id = StoreCopy(service, ServerFormOfRepeats(kHead, "<x/>", (100 << 20) / 4, kTail));
    EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0),
              "Die Daten des Servers können nicht gelesen werden\nmehr unbekannter Inhalt, als ein Projekt "
              "dieser Größe enthalten darf");
}

// A description just under the inflate cap, with less memory left than
// its read takes: the file's open said so, the window's read of the copy
// said only that it could not read it.
TEST_F(ServerWindowTest, ACopyBeyondTheMemoryLeftIsToldAsMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    // The child starts this test again, with its own service on loopback.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string head = kHead + "<iteration name=\"I\"><story description=\"";
            const std::string tail = "\"/></iteration>" + kTail;
            const uint64_t count = (uint64_t{512} << 20) - (64 << 10) - head.size() - tail.size();
            const Guid id = StoreCopy(service, ServerFormOfRepeats(head, "x", count, tail));
            malloc_trim(0);
            LimitAddressSpaceAbovePresent(size_t{768} << 20);
            const bool opened = app->OpenServerDocument(id, u"Apollo");
            const std::string text = scripted->shown.empty() ? "" : scripted->Text(0);
            const bool told = !opened && scripted->shown.size() == 1 &&
                              text == "Cannot read data from server\nout of memory";
            if (!told)
                std::fprintf(stderr, "opened %d, %zu messages: \"%s\"\n", opened, scripted->shown.size(),
                             text.c_str());
            std::_Exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
#endif
}

}  // namespace
}  // namespace km::test
