#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace km {

namespace {

std::mutex g_nameMutex;
std::string g_codePage = kDefaultCodePage;
// Bumped on every change, so that each thread's cached converters notice.
std::atomic<unsigned> g_generation{0};

constexpr const char* kUtf16 = "UTF-16LE";
constexpr char kDefaultChar = '?';

class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Valid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return handle_; }
    void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};

// iconv descriptors are not thread-safe, so each thread keeps its own pair.
struct ThreadConverters {
    unsigned generation = ~0u;
    std::unique_ptr<Converter> toWide, fromWide;

    void Refresh() {
        unsigned now = g_generation.load();
        if (now == generation && toWide)
            return;
        std::string name = AnsiCodePage();
        toWide = std::make_unique<Converter>(kUtf16, name);
        fromWide = std::make_unique<Converter>(name, kUtf16);
        generation = now;
    }
};

ThreadConverters& Converters() {
    thread_local ThreadConverters converters;
    converters.Refresh();
    return converters;
}

// Runs iconv over the whole input; on a unit that cannot be converted, calls
// onInvalid (which appends its replacement) and skips `skip` input bytes.
template <typename OnInvalid>
void Convert(Converter& conv, const char* in, size_t inLeft, std::string& out, size_t skip,
             OnInvalid onInvalid) {
    conv.Reset();
    std::vector<char> buffer(inLeft * 4 + 16);
    char* src = const_cast<char*>(in);
    while (inLeft > 0) {
        char* dst = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(conv.Handle(), &src, &inLeft, &dst, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (an incomplete sequence at the end).
        size_t n = std::min(skip, inLeft);
        n = onInvalid(src, inLeft, n);
        src += n;
        inLeft -= n;
        conv.Reset();
    }
}

void AppendUnit(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

std::string AnsiCodePage() {
    std::lock_guard lock(g_nameMutex);
    return g_codePage;
}

bool SetAnsiCodePage(const std::string& name) {
    Converter probe(kUtf16, name);
    Converter back(name, kUtf16);
    if (!probe.Valid() || !back.Valid())
        return false;
    {
        std::lock_guard lock(g_nameMutex);
        g_codePage = name;
    }
    ++g_generation;
    return true;
}

std::u16string AnsiToWide(std::string_view text) {
    std::u16string result;
    if (text.empty())
        return result;
    auto& conv = Converters();
    std::string bytes;
    if (conv.toWide->Valid()) {
        Convert(*conv.toWide, text.data(), text.size(), bytes, 1, [&](const char*, size_t, size_t n) {
            AppendUnit(bytes, u'\uFFFD');
            return n;
        });
    } else {
        for (size_t i = 0; i < text.size(); ++i)
            AppendUnit(bytes, u'\uFFFD');
    }
    result.resize(bytes.size() / 2);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return result;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string result;
    if (text.empty())
        return result;
    std::string units;
    units.reserve(text.size() * 2);
    for (char16_t c : text)
        AppendUnit(units, c);
    auto& conv = Converters();
    if (!conv.fromWide->Valid())
        return std::string(text.size(), kDefaultChar);
    Convert(
        *conv.fromWide, units.data(), units.size(), result, 2, [&](const char* at, size_t left, size_t n) {
            // A character the code page lacks is one default character,
            // whether it is one code unit or a surrogate pair.
            auto unit = [&](size_t i) {
                return static_cast<char16_t>(static_cast<unsigned char>(at[i]) |
                                             static_cast<unsigned char>(at[i + 1]) << 8);
            };
            result.push_back(kDefaultChar);
            if (left >= 4 && unit(0) >= 0xD800 && unit(0) < 0xDC00 && unit(2) >= 0xDC00 && unit(2) < 0xE000)
                return size_t{4};
            return n;
        });
    return result;
}

}  // namespace km
