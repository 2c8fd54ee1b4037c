#include "core/ZlibSlices.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <thread>

#include "core/OrderedWork.h"

namespace km {

namespace {

constexpr int kLevel = 6;
constexpr int kRawWindowBits = -15;  // deflate without a wrapper: the slices share one
constexpr size_t kWindow = 32768;
// The zlib header of a 32 KB window at the default level.
constexpr uint8_t kHeader[2] = {0x78, 0x9C};

// The slice's Adler-32 as four bytes, then its deflated data; empty on a
// zlib failure (a slice always gives at least its flush marker).
std::string DeflateSlice(std::string_view text, size_t start, size_t length, bool last) {
    z_stream zs{};
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const size_t primed = std::min(start, kWindow);
    bool ok =
        primed == 0 || deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(text.data() + start - primed),
                                            static_cast<uInt>(primed)) == Z_OK;
    std::string piece;
    try {
        const uLong adler =
            adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data() + start),
                    static_cast<uInt>(length));
        for (int shift = 24; shift >= 0; shift -= 8)
            piece.push_back(static_cast<char>((adler >> shift) & 0xFF));
        // The bound plus room for the flush marker; grown should it not do.
        piece.resize(4 + deflateBound(&zs, static_cast<uLong>(length)) + 16);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + start));
        zs.avail_in = static_cast<uInt>(length);
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t used = 4;
        while (ok) {
            zs.next_out = reinterpret_cast<Bytef*>(piece.data() + used);
            zs.avail_out = static_cast<uInt>(piece.size() - used);
            const int rc = deflate(&zs, flush);
            used = piece.size() - zs.avail_out;
            if (rc == Z_STREAM_END)
                break;
            ok = rc == Z_OK || rc == Z_BUF_ERROR;
            // Room left over: the flush is complete (the last slice must
            // have ended its stream by then).
            if (ok && zs.avail_out != 0) {
                ok = !last;
                break;
            }
            if (ok)
                piece.resize(piece.size() * 2);
        }
        piece.resize(used);
    } catch (...) {
        deflateEnd(&zs);
        throw;
    }
    deflateEnd(&zs);
    return ok ? piece : std::string();
}

}  // namespace

bool DeflateZlibInSlices(std::string_view text, std::vector<uint8_t>& out, size_t sliceBytes) {
    // Slices stay within what one zlib call takes.
    sliceBytes = std::clamp<size_t>(sliceBytes, 1, size_t{1} << 30);
    const size_t count = std::max<size_t>(1, (text.size() + sliceBytes - 1) / sliceBytes);
    out.insert(out.end(), std::begin(kHeader), std::end(kHeader));
    uLong adler = adler32(0, nullptr, 0);
    OrderedWorkOptions options;
    // One core is left to the window thread, which paints meanwhile.
    const size_t cores = std::thread::hardware_concurrency();
    options.workers = std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 8);
    options.window = 2 * options.workers;
    const auto make = [&](size_t i) {
        const size_t start = i * sliceBytes;
        const size_t length = std::min(sliceBytes, text.size() - start);
        return DeflateSlice(text, start, length, i + 1 == count);
    };
    const auto take = [&](size_t i, std::string& piece) {
        if (piece.size() < 4)
            return false;
        uLong sliceAdler = 0;
        for (size_t b = 0; b < 4; ++b)
            sliceAdler = (sliceAdler << 8) | static_cast<uint8_t>(piece[b]);
        const size_t length = std::min(sliceBytes, text.size() - i * sliceBytes);
        adler = adler32_combine(adler, sliceAdler, static_cast<z_off_t>(length));
        out.insert(out.end(), piece.begin() + 4, piece.end());
        return true;
    };
    if (!RunOrderedWork(count, options, make, take))
        return false;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((adler >> shift) & 0xFF));
    return true;
}

}  // namespace km
