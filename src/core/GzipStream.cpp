#include "core/GzipStream.h"

#include <zlib.h>

#include <climits>
#include <new>

namespace km {

namespace {

constexpr int kGzipWindowBits = 31;  // 32 KB window with the gzip wrapper

}  // namespace

bool InflateGzip(const std::string& compressed, std::string& out, size_t limit) {
    if (compressed.empty() || compressed.size() > UINT_MAX)
        return false;
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    // The output grows by the compressed size per call: XML compresses well,
    // so a handful of calls is typical.
    const size_t step = compressed.size();
    std::string result;
    int rc = Z_OK;
    bool ok = true;
    try {
        for (;;) {
            size_t before = result.size();
            result.resize(before + step);
            zs.next_out = reinterpret_cast<Bytef*>(result.data() + before);
            zs.avail_out = static_cast<uInt>(step);
            rc = inflate(&zs, Z_NO_FLUSH);
            size_t written = step - zs.avail_out;
            result.resize(before + written);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                ok = false;
                break;
            }
            if (result.size() > limit) {
                ok = false;
                break;
            }
            if (written < step || rc == Z_STREAM_END)
                break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    inflateEnd(&zs);
    // A stream cut short has not been checked against its CRC: refuse it.
    if (!ok || rc != Z_STREAM_END)
        return false;
    out.swap(result);
    return true;
}

bool DeflateGzip(const std::string& plain, std::string& out) {
    if (plain.size() > UINT_MAX)
        return false;
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    std::string result;
    try {
        // Sized beforehand so that a single call finishes the stream.
        result.resize(deflateBound(&zs, static_cast<uLong>(plain.size())));
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        zs.avail_in = static_cast<uInt>(plain.size());
        zs.next_out = reinterpret_cast<Bytef*>(result.data());
        zs.avail_out = static_cast<uInt>(result.size());
        ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
        result.resize(zs.total_out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&zs);
    if (ok)
        out.swap(result);
    return ok;
}

struct GzipDeflater::Stream {
    z_stream zs{};
    bool open = false;
};

GzipDeflater::GzipDeflater() : stream_(std::make_unique<Stream>()) {
    stream_->open = deflateInit2(&stream_->zs, 6, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    failed_ = !stream_->open;
}

GzipDeflater::~GzipDeflater() {
    if (stream_->open)
        deflateEnd(&stream_->zs);
}

bool GzipDeflater::Add(std::string_view plain, std::string& out) {
    if (failed_)
        return false;
    // DeflateGzip refuses a text beyond uInt: so does this.
    total_ += plain.size();
    if (total_ > UINT_MAX) {
        failed_ = true;
        return false;
    }
    stream_->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream_->zs.avail_in = static_cast<uInt>(plain.size());
    return Run(Z_NO_FLUSH, out);
}

bool GzipDeflater::Finish(std::string& out) {
    if (failed_)
        return false;
    stream_->zs.next_in = nullptr;
    stream_->zs.avail_in = 0;
    const bool ok = Run(Z_FINISH, out);
    failed_ = true;  // the stream has ended
    return ok;
}

bool GzipDeflater::Run(int flush, std::string& out) {
    z_stream& zs = stream_->zs;
    unsigned char block[1 << 16];
    for (;;) {
        zs.next_out = block;
        zs.avail_out = sizeof block;
        const int rc = deflate(&zs, flush);
        out.append(reinterpret_cast<const char*>(block), sizeof block - zs.avail_out);
        if (rc == Z_STREAM_END)
            return true;
        const bool stuck = rc == Z_BUF_ERROR && flush == Z_FINISH && zs.avail_out != 0;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || stuck) {
            failed_ = true;
            return false;
        }
        // Without Z_FINISH the call is done once all input is taken and the
        // output had room; with it, only at the stream's end.
        if (flush == Z_NO_FLUSH && zs.avail_in == 0 && zs.avail_out != 0)
            return true;
    }
}

}  // namespace km
