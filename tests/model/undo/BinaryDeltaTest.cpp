// The delta maker and patcher: the BSDIFF40 layout, round trips over edits
// of every shape, the suffix array beneath the maker, and damaged patches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/undo/BinaryDelta.h"
#include "model/undo/SuffixSort.h"

namespace km {
namespace {

using Image = std::vector<uint8_t>;

// The seeded mt19937 gives the same image on every run; the modulo keeps bytes below alphabet, so
// alphabet 3 gives only 0, 1 and 2 and many repeats.
Image RandomImage(size_t size, uint32_t seed, int alphabet = 256) {
    std::mt19937 random(seed);
    Image image(size);
    for (auto& byte : image)
        byte = static_cast<uint8_t>(random() % alphabet);
    return image;
}

// Eight bytes as the patch writes a number, for building expected patches by hand.
Image Number(int64_t value) {
    Image bytes(8);
    WritePatchNumber(bytes.data(), value);
    return bytes;
}

void Append(Image& out, const Image& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// For equal images the maker emits a single copy-everything triple, so comparing the whole patch
// pins down the exact header and block layout.
TEST(BinaryDelta, IdenticalImagesGiveOneTripleOfZeroDiffBytes) {
    Image image = RandomImage(100, 7);
    Image patch;
    ASSERT_TRUE(MakeBinaryPatch(image, image, patch));

    // Header: the 8-byte magic, then the control, diff block and new image lengths, 32 bytes
    // before the first triple; the control length 24 is three 8-byte numbers.
    Image expected = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
    Append(expected, Number(24));    // one control triple
    Append(expected, Number(100));   // diff block
    Append(expected, Number(100));   // new length
    Append(expected, Number(100));   // x: all of it through the diff block
    Append(expected, Number(0));     // y: no extra bytes
    Append(expected, Number(-100));  // z: back to the start of the old image
    // Diff bytes are added to the old bytes, so identical images give 100 zeros.
    expected.resize(expected.size() + 100, 0);
    EXPECT_EQ(patch, expected);
}

TEST(BinaryDelta, NumbersAreSignMagnitudeLittleEndian) {
    // 0x01020304 is stored low byte first; -5 keeps the magnitude 5 and sets the top bit of the
    // last byte.
    EXPECT_EQ(Number(0x01020304), (Image{4, 3, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Number(-5), (Image{5, 0, 0, 0, 0, 0, 0, 0x80}));
    int64_t value = 0;
    ASSERT_TRUE(ReadPatchNumber(Number(-123456).data(), value));
    EXPECT_EQ(value, -123456);
    // The reader refuses magnitudes too large: 2^31 here (0x80 in byte 3) and 2^32 + 1 below (byte
    // 4 set).
    Image tooLarge = {0, 0, 0, 0x80, 0, 0, 0, 0};
    EXPECT_FALSE(ReadPatchNumber(tooLarge.data(), value));
    Image highBytes = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(ReadPatchNumber(highBytes.data(), value));
}

struct ImagePair {
    const char* name;
    Image oldImage;
    Image newImage;
};

// Covers empty sides, small local edits, a moved block, unrelated data, few distinct bytes, 1 MB
// images and long repetitive runs, all from fixed seeds.
std::vector<ImagePair> ImagePairs() {
    std::vector<ImagePair> pairs;
    Image base = RandomImage(20000, 1);
    // The 27-character sentence repeats, and every 2700 bytes its bytes shift up by 0, 1 or 2, so
    // the text has long near-duplicate stretches rather than one exact period.
    Image text(30000);
    for (size_t i = 0; i < text.size(); ++i)  // repetitive, like model images
        text[i] = static_cast<uint8_t>("Task 17 estimate 4.5 hours;"[i % 27] + (i / 2700) % 3);

    pairs.push_back({"empty to empty", {}, {}});
    pairs.push_back({"empty to bytes", {}, RandomImage(500, 2)});
    pairs.push_back({"bytes to empty", RandomImage(500, 3), {}});
    {
        Image changed = base;
        changed[12345] ^= 0x5A;
        pairs.push_back({"one byte changed", base, changed});
    }
    {
        Image inserted = base;
        Image more = RandomImage(300, 4);
        inserted.insert(inserted.begin() + 7000, more.begin(), more.end());
        pairs.push_back({"bytes inserted", base, inserted});
    }
    {
        // Built from the two kept parts: GCC 12 misreads an erase from the
        // middle of a copied vector as an overflow.
        Image deleted(base.begin(), base.begin() + 9000);
        deleted.insert(deleted.end(), base.begin() + 9900, base.end());
        pairs.push_back({"bytes deleted", base, deleted});
    }
    {
        Image moved = base;
        // Old bytes 5000..14999 now start at 2000 and old 2000..4999 follow them: a 3000-byte
        // block moved 10000 later.
        std::rotate(moved.begin() + 2000, moved.begin() + 5000, moved.begin() + 15000);
        pairs.push_back({"block moved", base, moved});
    }
    {
        Image edited = text;
        edited[100] = 'X';
        edited.insert(edited.begin() + 20000, {'n', 'e', 'w'});
        pairs.push_back({"repetitive text edited", text, edited});
    }
    pairs.push_back({"unrelated random", RandomImage(40000, 5), RandomImage(35000, 6)});
    pairs.push_back({"small alphabet", RandomImage(50000, 8, 3), RandomImage(50000, 9, 3)});
    {
        Image large = RandomImage(1 << 20, 10);
        Image edited = large;
        for (size_t at : {10u, 400000u, 800000u})
            edited[at] ^= 0xFF;
        // Besides three flipped bytes, 100 bytes are erased at 500000, so every later position
        // shifts.
        edited.erase(edited.begin() + 500000, edited.begin() + 500100);
        pairs.push_back({"1 MB with scattered edits", large, edited});
        pairs.push_back({"1 MB random pair", large, RandomImage(1 << 20, 11)});
    }
    {
        // Long and repetitive, as a large project's image: aligned by blocks.
        Image records;
        // 12000 records of 27 bytes, each starting at one of nine offsets 0, 3, ..., 24 into the
        // text: 324000 bytes.
        for (int i = 0; i < 12000; ++i)
            records.insert(records.end(), text.begin() + (i % 9) * 3, text.begin() + (i % 9) * 3 + 27);
        Image edited = records;
        // A flipped byte every 30011 bytes, then 5000 random bytes inserted at 150000.
        for (size_t at = 1000; at < edited.size(); at += 30011)
            edited[at] ^= 0x21;
        Image more = RandomImage(5000, 13);
        edited.insert(edited.begin() + 150000, more.begin(), more.end());
        pairs.push_back({"long repetitive records edited", records, edited});
    }
    return pairs;
}

// rebuilt is reused across applies, so each apply has to replace its contents rather than add to
// them.
TEST(BinaryDelta, PatchesRoundTripInBothDirections) {
    for (const ImagePair& pair : ImagePairs()) {
        SCOPED_TRACE(pair.name);
        Image forward, backward, rebuilt;
        ASSERT_TRUE(MakeBinaryPatch(pair.oldImage, pair.newImage, forward));
        ASSERT_TRUE(ApplyBinaryPatch(rebuilt, pair.oldImage, forward));
        EXPECT_EQ(rebuilt, pair.newImage);
        ASSERT_TRUE(MakeBinaryPatch(pair.newImage, pair.oldImage, backward));
        ASSERT_TRUE(ApplyBinaryPatch(rebuilt, pair.newImage, backward));
        EXPECT_EQ(rebuilt, pair.oldImage);
        // The packed form applies alike and unpacks to the same bytes.
        PackedPatch packed;
        ASSERT_TRUE(MakeBinaryPatch(pair.oldImage, pair.newImage, packed));
        EXPECT_EQ(packed.Unpack(), forward);
        ASSERT_TRUE(ApplyBinaryPatch(rebuilt, pair.oldImage, packed));
        EXPECT_EQ(rebuilt, pair.newImage);
    }
}

TEST(BinaryDelta, ALongImageWithFewEditsKeepsAFewBytes) {
    Image large = RandomImage(1 << 20, 14);
    Image edited = large;
    for (size_t at : {10u, 400000u, 800000u})
        edited[at] ^= 0xFF;
    edited.erase(edited.begin() + 500000, edited.begin() + 500100);
    PackedPatch packed;
    // Patched from the edited image back to the original, so the 100 erased bytes can only come
    // from the extra block.
    ASSERT_TRUE(MakeBinaryPatch(edited, large, packed));
    EXPECT_LT(packed.StoredBytes(), 1024u);  // the 100 bytes back, three bytes and the triples
    Image rebuilt;
    ASSERT_TRUE(ApplyBinaryPatch(rebuilt, edited, packed));
    EXPECT_EQ(rebuilt, large);
}

TEST(BinaryDelta, AnEditOfAFewBytesNeedsOnlyAFewExtraBytes) {
    Image base = RandomImage(100000, 12);
    Image edited = base;
    edited[50000] ^= 1;
    edited.insert(edited.begin() + 70000, 20, 0xEE);
    Image patch;
    ASSERT_TRUE(MakeBinaryPatch(base, edited, patch));
    int64_t control = 0, diff = 0;
    ASSERT_TRUE(ReadPatchNumber(patch.data() + 8, control));
    ASSERT_TRUE(ReadPatchNumber(patch.data() + 16, diff));
    // What follows the 32-byte header and the control and diff blocks is the extra block: the 20
    // inserted bytes should need at most 40 of it, and at most four triples.
    int64_t extra = static_cast<int64_t>(patch.size()) - 32 - control - diff;
    EXPECT_LE(extra, 40);
    EXPECT_LE(control, 24 * 4);
}

std::vector<int32_t> NaiveSuffixArray(const Image& image) {
    // One entry more than bytes: the empty suffix at position size, which the comparison sorts
    // first since a proper prefix compares less.
    std::vector<int32_t> order(image.size() + 1);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return std::lexicographical_compare(image.begin() + a, image.end(), image.begin() + b, image.end());
    });
    return order;
}

TEST(SuffixSort, MatchesAPlainSortOfTheSuffixes) {
    // Empty, single-byte, constant, periodic and small-alphabet inputs give long runs of equal
    // prefixes, besides plain random bytes.
    std::vector<Image> images = {
        {}, {42}, Image(200, 'a'), RandomImage(3000, 13), RandomImage(3000, 14, 2), RandomImage(5000, 15, 4),
    };
    Image periodic(2000);
    for (size_t i = 0; i < periodic.size(); ++i)
        periodic[i] = "abcab"[i % 5];
    images.push_back(periodic);
    for (const Image& image : images) {
        SCOPED_TRACE(image.size());
        std::vector<int32_t> order;
        BuildSuffixArray(image, order);
        EXPECT_EQ(order, NaiveSuffixArray(image));
    }
}

TEST(BinaryPatch, DamagedPatchesFailWithoutTouchingMemoryOutside) {
    Image oldImage = RandomImage(1000, 16);
    Image newImage = oldImage;
    // 50 bytes of 7 inserted at 10 give a 1050-byte new image, so the 100000 values below lie past
    // it.
    newImage.insert(newImage.begin() + 10, 50, 7);
    Image good;
    ASSERT_TRUE(MakeBinaryPatch(oldImage, newImage, good));

    // Copies the good patch with one number overwritten: offset 8 is the control length, 16 the
    // diff length, 24 the new length, 32 and 40 the first triple's x and y.
    auto withNumber = [&](size_t at, int64_t value) {
        Image patch = good;
        WritePatchNumber(patch.data() + at, value);
        return patch;
    };
    int64_t control = 0;
    ASSERT_TRUE(ReadPatchNumber(good.data() + 8, control));
    const size_t firstTriple = 32;
    struct Case {
        const char* name;
        Image patch;
    } cases[] = {
        {"empty", {}},
        {"short header", Image(good.begin(), good.begin() + 31)},
        {"wrong magic",
         [&] {
             Image p = good;
             // Turns the magic's last character from 0 to 1.
             p[7] = '1';
             return p;
         }()},
        {"control beyond the patch", withNumber(8, 1 << 20)},
        {"diff beyond the patch", withNumber(16, 1 << 20)},
        {"negative control length", withNumber(8, -24)},
        {"control ends before the image", withNumber(24, 100000)},
        {"x beyond the new length", withNumber(firstTriple, 100000)},
        {"negative x", withNumber(firstTriple, -1)},
        {"negative y", withNumber(firstTriple + 8, -1)},
        {"y beyond the extra block", withNumber(firstTriple + 8, 5000)},
        {"truncated blocks", Image(good.begin(), good.end() - 1)},
    };
    // Each damaged patch must fail; the check after the loop shows the good patch still rebuilds
    // the new image, so the failures come from the damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image out;
        EXPECT_FALSE(ApplyBinaryPatch(out, oldImage, c.patch));
    }
    Image out;
    EXPECT_TRUE(ApplyBinaryPatch(out, oldImage, good));
    EXPECT_EQ(out, newImage);
}

TEST(BinaryPatch, OldPositionsOutsideTheImageReadAsZero) {
    // One triple whose diff bytes run past the end of a 2-byte old image.
    Image patch = {'B', 'S', 'D', 'I', 'F', 'F', '4', '0'};
    Append(patch, Number(24));
    // Control is one 24-byte triple, the diff block and the new image are 4 bytes each; the triple
    // is x = 4, y = 0, z = 0.
    Append(patch, Number(4));
    Append(patch, Number(4));
    Append(patch, Number(4));
    Append(patch, Number(0));
    Append(patch, Number(0));
    Append(patch, {1, 1, 9, 9});
    Image out;
    // 10 + 1 and 20 + 1 come from the old image; positions 2 and 3 lie past its end, count as 0
    // and give 0 + 9.
    ASSERT_TRUE(ApplyBinaryPatch(out, Image{10, 20}, patch));
    EXPECT_EQ(out, (Image{11, 21, 9, 9}));
}

}  // namespace
}  // namespace km
