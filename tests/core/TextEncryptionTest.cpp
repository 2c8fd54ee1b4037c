/*
 * Checks that EncryptString writes hex text two digits per plaintext byte plus 32 more, and that
 * its bytes equal a chaining rebuilt from plain AES-128 ECB and CBC runs of the openssl command
 * line. FixedIv pins the drawn vector for its lifetime, so only tests that build one can compare
 * exact ciphertext. The other tests check round trips at every length up to 70, wrong pass
 * phrases, how a pass phrase becomes the key, freshness of each drawn vector, and the rejection of
 * malformed hex.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <set>

#include "CoreTestTools.h"
#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "core/TextEncryption.h"

namespace km {
namespace {

// Vector that both FixedIv and ReferenceCiphertext use; exact ciphertext only matches while the
// two agree.
const EncryptionIv kFixedIv = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                               0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// Scope guard: while it lives every vector EncryptString draws is iv, and the destructor passes
// nullptr so the override ends with the test.
class FixedIv {
public:
    explicit FixedIv(EncryptionIv iv = kFixedIv) {
        SetEncryptionIvSourceForTests([iv] { return iv; });
    }
    ~FixedIv() { SetEncryptionIvSourceForTests(nullptr); }
};

// Raw bytes to hex, for comparing the reference bytes directly against EncryptString's text.
std::string Hex(const std::string& bytes) {
    return BytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// HexToBytes overwrites the buffer in place and returns a count; a negative count is clamped to
// zero, which gives an empty string.
std::string Unhex(std::string hex) {
    int n = HexToBytes(hex.data());
    return hex.substr(0, size_t(n < 0 ? 0 : n));
}

// AES-128 through the openssl command line, without padding.
std::string OpensslEnc(const test::TempDir& dir, const std::string& cipher, const std::string& keyHex,
                       const std::string& ivHex, const std::string& input) {
    test::WriteBytes(dir.File("in"), input);
    // ECB gets no -iv, so an empty ivHex leaves the option out; -nopad keeps the output the same
    // length as the input.
    std::string command = "openssl enc -" + cipher + " -nopad -K " + keyHex +
                          (ivHex.empty() ? "" : " -iv " + ivHex) + " -in '" + dir.File("in") + "' -out '" +
                          dir.File("out") + "'";
    bool ok = false;
    test::RunCommand(command, &ok);
    // A failed command is reported with its text, but the output file is still read and returned.
    EXPECT_TRUE(ok) << command;
    return test::ReadBytes(dir.File("out"));
}

// The format's chaining built from plain ECB and CBC of the command line.
std::string ReferenceCiphertext(const test::TempDir& dir, const std::string& keyHex,
                                const std::string& plain) {
    auto ecb = [&](const std::string& block) { return OpensslEnc(dir, "aes-128-ecb", keyHex, "", block); };
    std::string iv(reinterpret_cast<const char*>(kFixedIv.data()), 16);
    const size_t n = plain.size();
    // The output always starts with E(IV), one block, which accounts for the extra 32 hex digits.
    std::string out = ecb(iv);
    // Short text: P is XORed with IV, the first n bytes of E(IV) are kept, and the last 16 bytes
    // of E(IV)||(P^IV) are encrypted again. For n=5 that gives 5+16=21 bytes, so 42 digits =
    // 2*5+32; for n=0 it gives only E(E(IV)).
    if (n < 16) {
        std::string w = out;
        for (size_t i = 0; i < n; ++i)
            w += char(plain[i] ^ iv[i]);
        return w.substr(0, n) + ecb(w.substr(n, 16));
    }
    // The k full blocks go through CBC, and the last CBC block is held back. The r tail bytes are
    // XORed with it, and the final 16 bytes of that block-plus-tail are encrypted once more. For
    // n=17: E(IV), then C1[0]^P16, then E(C1[1..16]||that byte), giving 33 bytes. For n=16: E(IV),
    // E(C1).
    const size_t k = n / 16, r = n % 16;
    std::string chained = OpensslEnc(dir, "aes-128-cbc", keyHex, Hex(iv), plain.substr(0, 16 * k));
    out += chained.substr(0, 16 * (k - 1));
    std::string last = chained.substr(16 * (k - 1), 16);
    std::string w = last;
    for (size_t i = 0; i < r; ++i)
        w += char(plain[16 * k + i] ^ last[i]);
    return out + w.substr(0, r) + ecb(w.substr(r, 16));
}

TEST(TextEncryption, MatchesOpensslCommandLineChaining) {
    test::TempDir dir;
    FixedIv fixed;
    const std::string phrase = "budget password";
    // A phrase that is not 32 hex digits is keyed by its MD5 in hex, so the reference uses
    // Md5Hex(phrase) as -K.
    const std::string keyHex = Md5Hex(phrase);
    // Lengths sit on either side of each block boundary, and 0 covers the empty text.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 50u}) {
        std::string plain = test::RandomBytes(n, unsigned(n) + 3);
        std::string cipher = EncryptString(plain, phrase);
        EXPECT_EQ(2 * n + 32, cipher.size()) << n;
        EXPECT_EQ(Hex(ReferenceCiphertext(dir, keyHex, plain)), cipher) << n;
        EXPECT_EQ(plain, DecryptString(cipher, phrase)) << n;
    }
}

TEST(TextEncryption, RoundTripsEveryLengthWithRandomVectors) {
    // Without FixedIv the vectors are drawn for real, so only the length and the round trip can be
    // checked.
    for (size_t n = 0; n <= 70; ++n) {
        std::string plain = test::RandomBytes(n, unsigned(n));
        std::string cipher = EncryptString(plain, "secret");
        ASSERT_EQ(2 * n + 32, cipher.size());
        EXPECT_EQ(plain, DecryptString(cipher, "secret")) << n;
        // Upper-case digits, as another client might write them, read the same.
        for (char& c : cipher)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(plain, DecryptString(cipher, "secret")) << n;
    }
}

TEST(TextEncryption, WrongPassPhraseGivesWrongBytesOfTheRightLength) {
    for (size_t n : {0u, 5u, 16u, 21u}) {
        std::string plain = test::RandomBytes(n, 99);
        std::string other = DecryptString(EncryptString(plain, "right"), "wrong");
        EXPECT_EQ(n, other.size());
        // Two empty strings are always equal, so inequality is checked only for non-empty text.
        if (n) {
            EXPECT_NE(plain, other);
        }
    }
}

// Exactly 32 hex digits, in either case, are used as the AES key directly; the reference passes
// them to -K unchanged.
TEST(TextEncryption, ThirtyTwoHexDigitsAreTheKeyItself) {
    FixedIv fixed;
    const std::string key = "00112233445566778899aabbccddeeff";
    std::string upper = key;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string plain = "125.50";
    const std::string direct = EncryptString(plain, key);
    EXPECT_EQ(direct, EncryptString(plain, upper));
    test::TempDir dir;
    EXPECT_EQ(Hex(ReferenceCiphertext(dir, key, plain)), direct);
    // Anything else is hashed first.
    for (std::string phrase : {key.substr(0, 31), key + "0", key.substr(0, 31) + "g"}) {
        EXPECT_EQ(EncryptString(plain, Md5Hex(phrase)), EncryptString(plain, phrase)) << phrase;
        EXPECT_NE(direct, EncryptString(plain, phrase)) << phrase;
    }
    // The pass phrase ends at its first NUL.
    EXPECT_EQ(EncryptString(plain, "abc"), EncryptString(plain, std::string("abc\0def", 7)));
}

TEST(TextEncryption, VectorIsFreshAndNeverHoldsZero) {
    const std::string key = "00112233445566778899aabbccddeeff";
    uint8_t keyBytes[16];
    std::string keyText = key;
    // Converts in place; the first 16 bytes of keyText become the raw key.
    HexToBytes(keyText.data());
    std::memcpy(keyBytes, keyText.data(), 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        // Sixteen bytes of text guarantee the ciphertext begins with the E(IV) block.
        std::string first = Unhex(EncryptString(std::string(16, 'x'), key)).substr(0, 16);
        // From 16 bytes on the ciphertext starts with E(IV): undo it to see
        // the vector.
        uint8_t iv[32];
        int len = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, keyBytes, nullptr);
        // With padding on, EVP_DecryptUpdate holds back the last block and len would be 0; iv has
        // spare room because an update may write up to one block beyond the input.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, iv, &len, reinterpret_cast<const uint8_t*>(first.data()), 16);
        ASSERT_EQ(16, len);
        for (int b = 0; b < 16; ++b)
            ASSERT_NE(0, iv[b]) << "draw " << i;
        seen.insert(first);
    }
    EVP_CIPHER_CTX_free(ctx);
    // The key is fixed and AES is a permutation, so 2000 distinct first blocks mean 2000 distinct
    // vectors.
    EXPECT_EQ(2000u, seen.size());
}

TEST(TextEncryption, DecryptRejectsMalformedText) {
    const std::string good = EncryptString("1234.5678 per hour", "p");
    for (std::string bad :
         {std::string(), std::string(30, 'a'), good.substr(0, 31), good + "0", "zz" + good.substr(2),
          good.substr(0, 40) + " " + good.substr(41), std::string("-0") + good.substr(2)}) {
        EXPECT_EQ("", DecryptString(bad, "p")) << bad;
    }
    // Exactly one block is the empty text.
    EXPECT_EQ("", DecryptString(EncryptString("", "p"), "p"));
    EXPECT_EQ(32u, EncryptString("", "p").size());
}

}  // namespace
}  // namespace km
