#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ThreadOwned.h"
#include "platform/UnitEncodings.h"

namespace km {

namespace {

std::mutex g_nameMutex;
std::string g_codePage = kDefaultCodePage;
// Bumped on every change, so that each thread's cached converters notice.
std::atomic<unsigned> g_generation{0};

constexpr const char* kUtf16 = "UTF-16LE";
constexpr char kDefaultChar = '?';
// U+FFFD in UTF-16LE.
constexpr std::string_view kWideReplacement = "\xFD\xFF";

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

// iconv descriptors are not thread-safe, so each thread keeps its own pair,
// and with them what it has learnt of the code page's units.
struct ThreadConverters {
    unsigned generation = ~0u;
    std::unique_ptr<Converter> toWide, fromWide;
    UnitEncodings units;

    void Refresh() {
        unsigned now = g_generation.load();
        if (now == generation && toWide)
            return;
        std::string name = AnsiCodePage();
        toWide = std::make_unique<Converter>(kUtf16, name);
        fromWide = std::make_unique<Converter>(name, kUtf16);
        units.Forget();
        generation = now;
    }
};

ThreadConverters& Converters() {
    static ThreadOwned<ThreadConverters> owned;
    ThreadConverters& converters = owned.Get();
    converters.Refresh();
    return converters;
}

// Runs iconv over the whole input; a sequence it cannot convert becomes
// `replacement`, and conversion goes on `skip` input bytes further.
void Convert(Converter& conv, const char* in, size_t inLeft, std::string& out, size_t skip,
             std::string_view replacement) {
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
        out += replacement;
        const size_t n = std::min(skip, inLeft);
        src += n;
        inLeft -= n;
        conv.Reset();
    }
}

void AppendUnit(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

// Code-page bytes as UTF-16, a byte the code page leaves undefined as U+FFFD.
std::u16string Decode(ThreadConverters& conv, std::string_view text) {
    std::u16string result;
    if (text.empty())
        return result;
    std::string bytes;
    if (conv.toWide->Valid()) {
        Convert(*conv.toWide, text.data(), text.size(), bytes, 1, kWideReplacement);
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

// One character through iconv: a unit, or a surrogate pair.
std::string Encode(ThreadConverters& conv, std::u16string_view piece) {
    if (!conv.fromWide->Valid())
        return std::string(piece.size(), kDefaultChar);
    std::string units;
    for (char16_t c : piece)
        AppendUnit(units, c);
    std::string result;
    // Whatever iconv refuses of it is the one default character.
    Convert(*conv.fromWide, units.data(), units.size(), result, units.size(),
            std::string_view(&kDefaultChar, 1));
    return result;
}

bool PairAt(std::u16string_view text, size_t i) {
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] < 0xE000;
}

// Calls visit(bytes, kept) for each character of `text` in turn: its bytes
// in the code page, and whether they decode to the character again. A unit
// goes through iconv the first time this thread meets it under this code
// page; a pair, being rare, every time.
template <typename Visit>
void ForEachCharacter(ThreadConverters& conv, std::u16string_view text, Visit visit) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = PairAt(text, i) ? 2 : 1;
        if (const UnitEncodings::Entry* entry = length == 1 ? conv.units.Find(text[i]) : nullptr) {
            visit(entry->Bytes(), entry->Kept());
        } else {
            const std::u16string_view piece = text.substr(i, length);
            const std::string bytes = Encode(conv, piece);
            const bool kept = Decode(conv, bytes) == piece;
            if (length == 1)
                conv.units.Remember(text[i], bytes, kept);
            visit(std::string_view(bytes), kept);
        }
        i += length;
    }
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
    return text.empty() ? std::u16string() : Decode(Converters(), text);
}

std::string WideToAnsi(std::u16string_view text) {
    std::string result;
    if (text.empty())
        return result;
    result.reserve(text.size());
    ForEachCharacter(Converters(), text, [&result](std::string_view bytes, bool) { result += bytes; });
    return result;
}

size_t CharactersLackingInCodePage(std::u16string_view text) {
    size_t lacking = 0;
    if (text.empty())
        return lacking;
    ForEachCharacter(Converters(), text,
                     [&lacking](std::string_view, bool kept) { lacking += kept ? 0 : 1; });
    return lacking;
}

}  // namespace km
