// The digest a save makes of its file before it locks it: it may stand for
// the locked file only while that is the very file it read, unchanged.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "core/Digests.h"
#include "model/merge/DigestAhead.h"
#include "model/xml/XmlTestTools.h"

namespace km {
namespace {

class DigestAheadTest : public ::testing::Test {
protected:
    // The file as the save finds it under its lock.
    std::optional<std::string> DigestForLocked(DigestAhead& ahead) {
        std::FILE* locked = std::fopen(path.c_str(), "r+b");
        EXPECT_TRUE(locked);
        std::optional<std::string> digest = ahead.For(locked);
        std::fclose(locked);
        return digest;
    }

    test::TempDir dir;
    const std::string path = dir.File("p.kstt");
    const std::string content = std::string(3 << 20, 'x') + "<end/>";
};

TEST_F(DigestAheadTest, AnUntouchedFileHasTheDigestOfItsBytes) {
    test::WriteBytes(path, content);
    DigestAhead ahead(path);
    EXPECT_EQ(DigestForLocked(ahead), Md5Hex(content.data(), content.size()));
}

TEST_F(DigestAheadTest, AFileReplacedOrChangedSinceIsDigestedAgain) {
    // Another instance's save renames a new file over the path (same size,
    // even the same bytes: still another file); another program writes in
    // place; the file goes.
    const auto renamedOver = [&] {
        test::WriteBytes(path + ".new", content);
        std::rename((path + ".new").c_str(), path.c_str());
    };
    const auto appended = [&] { test::WriteBytes(path, content + "more"); };
    for (const auto& change : {std::function<void()>(renamedOver), std::function<void()>(appended)}) {
        test::WriteBytes(path, content);
        DigestAhead ahead(path);
        ahead.Wait();  // it read the old file
        change();
        EXPECT_EQ(DigestForLocked(ahead), std::nullopt);
    }
    DigestAhead missing(dir.File("none.kstt"));
    missing.Wait();
    test::WriteBytes(dir.File("none.kstt"), content);
    std::FILE* created = std::fopen(dir.File("none.kstt").c_str(), "rb");
    EXPECT_EQ(missing.For(created), std::nullopt);
    std::fclose(created);
}

}  // namespace
}  // namespace km
