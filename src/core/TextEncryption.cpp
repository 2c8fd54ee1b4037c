/*
 * Enciphers short texts with AES-128 in a hand-built chaining. The key is the pass phrase read as
 * 32 hex digits, or else its Md5Hex. The output opens with E(IV), then CBC blocks chained from the
 * IV, and a partial last block is handled by enciphering the final 16 bytes once more. AesBlock
 * records any failure, so each caller checks ok() once at the end.
 */
#include "core/TextEncryption.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include "core/Digests.h"
#include "core/TextEncoding.h"

namespace km {
namespace {

constexpr size_t kBlock = 16;
using Block = std::array<uint8_t, kBlock>;

// One AES-128 key schedule used block by block: the chaining around it is
// done by hand below.
class AesBlock {
public:
    AesBlock(const uint8_t* key, bool encrypt) : ctx_(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free) {
        ok_ = ctx_ &&
              EVP_CipherInit_ex(ctx_.get(), EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) == 1;
    }
    bool ok() const { return ok_; }

    // Transforms the 16 bytes at p in place.
    void Apply(uint8_t* p) {
        // The spare block is room for EVP_CipherUpdate, which may write up to one block more than
        // its input.
        uint8_t out[kBlock + kBlock];
        int len = 0;
        if (!ok_ || EVP_CipherUpdate(ctx_.get(), out, &len, p, int(kBlock)) != 1 || len != int(kBlock)) {
            // Once false, ok_ stays false, and later Apply calls leave their bytes unchanged.
            ok_ = false;
            return;
        }
        std::memcpy(p, out, kBlock);
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
    bool ok_ = false;
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The pass phrase itself when it is 32 hexadecimal digits, else its MD5.
bool DeriveKey(const std::string& passPhrase, Block& key) {
    // Copying through c_str() cuts the phrase at its first NUL.
    std::string phrase(passPhrase.c_str());
    bool isKey = phrase.size() == 32;
    for (char c : phrase)
        isKey = isKey && IsHexDigit(c);
    std::string keyText = isKey ? phrase : Md5Hex(phrase);
    // HexToBytes decodes in place, so the first 16 bytes of keyText become the key.
    if (keyText.size() != 32 || HexToBytes(keyText.data()) != 16)
        return false;
    std::memcpy(key.data(), keyText.data(), kBlock);
    return true;
}

std::mutex g_ivMutex;
std::function<EncryptionIv()> g_ivSource;

EncryptionIv RandomIv() {
    EncryptionIv iv{};
    for (auto& b : iv) {
        // Zero bytes are drawn again: the vector is never allowed to hold 0.
        do {
            if (RAND_bytes(&b, 1) != 1)
                b = uint8_t(std::random_device{}());
        } while (b == 0);
    }
    return iv;
}

EncryptionIv NextIv() {
    std::lock_guard lock(g_ivMutex);
    // A test source also runs under the lock.
    return g_ivSource ? g_ivSource() : RandomIv();
}

void Xor(uint8_t* target, const uint8_t* with, size_t n) {
    for (size_t i = 0; i < n; ++i)
        target[i] ^= with[i];
}

}  // namespace

void SetEncryptionIvSourceForTests(std::function<EncryptionIv()> source) {
    std::lock_guard lock(g_ivMutex);
    g_ivSource = std::move(source);
}

std::string EncryptString(std::string plain, std::string passPhrase) {
    Block key;
    if (!DeriveKey(passPhrase, key))
        return {};
    AesBlock aes(key.data(), true);
    const EncryptionIv iv = NextIv();
    const size_t n = plain.size();
    const auto* p = reinterpret_cast<const uint8_t*>(plain.data());
    // The output is n + 16 bytes: "abc" gives 19 bytes, 38 hex digits.
    std::string out(n + kBlock, '\0');
    auto* c = reinterpret_cast<uint8_t*>(out.data());

    std::memcpy(c, iv.data(), kBlock);
    aes.Apply(c);  // E(IV) opens every ciphertext
    if (n < kBlock) {
        std::memcpy(c + kBlock, p, n);
        Xor(c + kBlock, iv.data(), n);
        // The 16 bytes that end the output are enciphered, covering the text and the last 16 - n
        // bytes of E(IV); for n = 5 that is bytes 5 to 20, and for n = 0 E(IV) is enciphered
        // twice.
        aes.Apply(c + n);
    } else {
        const size_t k = n / kBlock, r = n % kBlock;
        Block chain;
        std::memcpy(chain.data(), iv.data(), kBlock);
        uint8_t* dst = c + kBlock;
        for (size_t i = 0; i < k; ++i, dst += kBlock) {
            std::memcpy(dst, p + i * kBlock, kBlock);
            Xor(dst, chain.data(), kBlock);
            aes.Apply(dst);
            std::memcpy(chain.data(), dst, kBlock);
        }
        // dst - 16 holds C_k; the tail is R ^ C_k, then the last 16 bytes
        // are enciphered once more, overlapping C_k when r is not 0.
        std::memcpy(dst, p + k * kBlock, r);
        Xor(dst, chain.data(), r);
        // When r is 0 this enciphers C_k a second time.
        aes.Apply(dst - kBlock + r);
    }
    if (!aes.ok())
        return {};
    return BytesToHex(c, out.size());
}

std::string DecryptString(std::string hex, std::string passPhrase) {
    if (hex.size() < 2 * kBlock || hex.size() % 2 != 0)
        return {};
    for (char ch : hex)
        if (!IsHexDigit(ch))
            return {};
    // The byte count confirms that every pair decoded; the bytes now sit over the start of hex.
    if (HexToBytes(hex.data()) != int(hex.size() / 2))
        return {};
    const size_t m = hex.size() / 2;
    auto* w = reinterpret_cast<uint8_t*>(hex.data());

    Block key;
    if (!DeriveKey(passPhrase, key))
        return {};
    AesBlock aes(key.data(), false);
    std::string plain;
    if (m < 2 * kBlock) {
        const size_t r = m - kBlock;
        // Undoes the encryptor's last step first, restoring E(IV)'s tail and the XORed text. The
        // IV is then recovered, so w[i] ^ w[16 + i] is the text.
        aes.Apply(w + r);
        aes.Apply(w);  // the vector
        plain.resize(r);
        for (size_t i = 0; i < r; ++i)
            plain[i] = char(w[i] ^ w[kBlock + i]);
    } else {
        const size_t rest = m - kBlock, k = rest / kBlock, r = rest % kBlock;
        Block chain;
        std::memcpy(chain.data(), w, kBlock);
        // Deciphering the first block gives the IV, which chains into the first text block.
        aes.Apply(chain.data());
        plain.reserve(rest);
        uint8_t* a = w + kBlock;
        // Every full block except the last is plain CBC; the last one shares the final overlapping
        // step and is handled after the loop.
        for (size_t i = 0; i + 1 < k; ++i, a += kBlock) {
            Block next;
            std::memcpy(next.data(), a, kBlock);
            aes.Apply(a);
            Xor(a, chain.data(), kBlock);
            plain.append(reinterpret_cast<const char*>(a), kBlock);
            chain = next;
        }
        uint8_t* f = a;  // the last 16 + r bytes
        aes.Apply(f + r);
        std::string tail(r, '\0');
        for (size_t i = 0; i < r; ++i)
            tail[i] = char(f[kBlock + i] ^ f[i]);
        // f holds C_k again here; deciphered and XORed with the chain, it gives the last full
        // block.
        aes.Apply(f);
        Xor(f, chain.data(), kBlock);
        plain.append(reinterpret_cast<const char*>(f), kBlock);
        plain += tail;
    }
    if (!aes.ok())
        return {};
    return plain;
}

}  // namespace km
