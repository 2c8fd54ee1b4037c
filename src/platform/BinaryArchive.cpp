/*
 * Implements the archive as two windows over buffer_ or caller memory. Reads copy from [cur_,
 * end_) and fall to ReadSlow, which refills from the file. Writes fill [writeCur_, writeEnd_), and
 * FlushBuffer empties that window into the vector or the SafeFileWriter, or drops it when only
 * measuring. failed_ and closed_ are set once and never cleared, so after a failure or Close
 * nothing more moves. A file store is committed only by Close; the destructor discards one that
 * was never closed, while a memory store is closed there.
 */
#include "platform/BinaryArchive.h"

#include "platform/FileKind.h"
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace km {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the archive copies values in memory order; add byte swaps for this platform");

// The size is known only for a regular file whose position can be told; a position past the end
// counts as nothing left.
uint64_t BytesLeftInFile(std::FILE* file, bool& known) {
    struct stat info {};
    known = false;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    long position = std::ftell(file);
    if (position < 0)
        return 0;
    known = true;
    return info.st_size > position ? static_cast<uint64_t>(info.st_size - position) : 0;
}

}  // namespace

// Leaves every window empty; the factories give each kind its buffer.
BinaryArchive::BinaryArchive(bool loading) : loading_(loading) {}

// The caller's bytes are the read window itself: nothing is copied, and Refill never runs since
// file_ is null.
BinaryArchive::BinaryArchive(std::span<const uint8_t> bytes) : loading_(true) {
    cur_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    sizeKnown_ = true;
}

BinaryArchive::BinaryArchive(std::vector<uint8_t>& out) : loading_(false), memoryOut_(&out) {
    buffer_.resize(kMemoryBufferSize);
    writeCur_ = buffer_.data();
    writeEnd_ = buffer_.data() + buffer_.size();
}

BinaryArchive::~BinaryArchive() {
    if (!closed_) {
        if (memoryOut_)
            Close();  // a memory store is always kept
        else
            Discard();
    }
}

// With neither memoryOut_ nor fileOut_ set, FlushBuffer only counts the buffered bytes and drops
// them.
std::unique_ptr<BinaryArchive> BinaryArchive::ForMeasuring() {
    std::unique_ptr<BinaryArchive> archive(new BinaryArchive(false));
    archive->buffer_.resize(kMemoryBufferSize);
    archive->writeCur_ = archive->buffer_.data();
    archive->writeEnd_ = archive->buffer_.data() + archive->buffer_.size();
    return archive;
}

std::unique_ptr<BinaryArchive> BinaryArchive::ForReadingFile(std::FILE* file) {
    if (!file)
        return nullptr;
    std::unique_ptr<BinaryArchive> archive(new BinaryArchive(true));
    archive->file_ = file;
    archive->buffer_.resize(kFileBufferSize);
    archive->fileRemaining_ = BytesLeftInFile(file, archive->sizeKnown_);
    // An empty window sends the first Read to ReadSlow, which fills it.
    archive->cur_ = archive->end_ = archive->buffer_.data();
    if (!archive->sizeKnown_)
        archive->TakeWholeStream();
    return archive;
}

std::unique_ptr<BinaryArchive> BinaryArchive::OpenForReading(const std::string& path) {
    // Only a regular file, and without blocking on a named pipe.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    // On success the FILE holds the descriptor, so closing the FILE closes it too.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    auto archive = ForReadingFile(file);
    // ForReadingFile returns null only for a null file, so archive is set here.
    archive->ownsFile_ = true;
    return archive;
}

std::unique_ptr<BinaryArchive> BinaryArchive::CreateForWriting(const std::string& path) {
    auto writer = std::make_unique<SafeFileWriter>(path);
    if (!writer->Open())
        return nullptr;
    std::unique_ptr<BinaryArchive> archive(new BinaryArchive(false));
    archive->fileOut_ = std::move(writer);
    archive->buffer_.resize(kFileBufferSize);
    archive->writeCur_ = archive->buffer_.data();
    archive->writeEnd_ = archive->buffer_.data() + archive->buffer_.size();
    return archive;
}

bool BinaryArchive::Read(void* data, size_t count) {
    if (static_cast<size_t>(end_ - cur_) >= count && !failed_) {
        // memcpy must not get a null pointer even for zero bytes, and an empty archive's window is
        // null.
        if (count)
            std::memcpy(data, cur_, count);
        cur_ += count;
        return true;
    }
    return ReadSlow(data, count);
}

bool BinaryArchive::ReadSlow(void* data, size_t count) {
    if (failed_ || !loading_ || closed_)
        return false;
    auto* out = static_cast<uint8_t*>(data);
    while (count > 0) {
        // A read may straddle refills; on failure, the bytes already copied stay in data, but the
        // archive is failed.
        if (cur_ == end_ && !Refill()) {
            failed_ = true;
            return false;
        }
        size_t take = std::min(count, static_cast<size_t>(end_ - cur_));
        std::memcpy(out, cur_, take);
        cur_ += take;
        out += take;
        count -= take;
    }
    return true;
}

std::span<const uint8_t> BinaryArchive::Unread() const {
    // Even a pipe taken in whole keeps file_, so any file-backed archive gives nothing.
    if (!loading_ || failed_ || closed_ || file_)
        return {};
    return {cur_, static_cast<size_t>(end_ - cur_)};
}

bool BinaryArchive::Skip(size_t count) {
    // Skipping past the end fails the archive, as a short read would.
    if (file_ || failed_ || !loading_ || closed_ || static_cast<size_t>(end_ - cur_) < count) {
        failed_ = true;
        return false;
    }
    cur_ += count;
    return true;
}

void BinaryArchive::TakeWholeStream() {
    // A pipe cannot tell how much is left, and every count read from it
    // must be checked against that: so its bytes are taken in first.
    std::vector<uint8_t> all;
    uint8_t chunk[kFileBufferSize];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
        all.insert(all.end(), chunk, chunk + got);
    // buffer_ now holds the whole stream; a later Refill finds the file at its end and fails.
    buffer_ = std::move(all);
    cur_ = buffer_.data();
    end_ = buffer_.data() + buffer_.size();
    sizeKnown_ = true;
    fileRemaining_ = 0;
}

bool BinaryArchive::Refill() {
    if (!file_)
        return false;
    size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (got == 0)
        return false;
    fileRemaining_ = fileRemaining_ > got ? fileRemaining_ - got : 0;
    cur_ = buffer_.data();
    end_ = buffer_.data() + got;
    return true;
}

bool BinaryArchive::Write(const void* data, size_t count) {
    // Into memory, a long run (a task's days) goes straight to the vector
    // behind what is buffered: copied once instead of twice.
    if (memoryOut_ && count >= kDirectWrite && !failed_ && !closed_) {
        // Flushing first keeps what was buffered ahead of these bytes in the vector.
        if (!FlushBuffer())
            return false;
        const auto* bytes = static_cast<const uint8_t*>(data);
        try {
            memoryOut_->insert(memoryOut_->end(), bytes, bytes + count);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return false;
        }
        // Counted so that BytesWritten includes bytes that bypassed the buffer.
        flushed_ += count;
        return true;
    }
    // Storing into a file or measuring always comes here. A loading archive has an empty write
    // window, so any nonzero count falls through and fails.
    if (static_cast<size_t>(writeEnd_ - writeCur_) >= count && !failed_) {
        if (count)
            std::memcpy(writeCur_, data, count);
        writeCur_ += count;
        return true;
    }
    return WriteSlow(data, count);
}

bool BinaryArchive::WriteSlow(const void* data, size_t count) {
    if (failed_ || loading_ || closed_)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // When measuring, 70000 bytes written into an empty 65536-byte buffer fill it, flush once
        // and leave 4464 buffered.
        if (writeCur_ == writeEnd_ && !FlushBuffer())
            return false;
        size_t put = std::min(count, static_cast<size_t>(writeEnd_ - writeCur_));
        std::memcpy(writeCur_, in, put);
        writeCur_ += put;
        in += put;
        count -= put;
    }
    return true;
}

bool BinaryArchive::FlushBuffer() {
    size_t pending = writeCur_ - buffer_.data();
    if (memoryOut_) {
        // Appending lets the vector grow geometrically without first
        // zero-filling memory that is about to be overwritten.
        try {
            memoryOut_->insert(memoryOut_->end(), buffer_.data(), writeCur_);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return false;
        }
    } else if (fileOut_ && pending && !fileOut_->Write(buffer_.data(), pending)) {
        failed_ = true;
        return false;
    }
    flushed_ += pending;
    writeCur_ = buffer_.data();
    return true;
}

bool BinaryArchive::ReadInt32(int32_t& value) {
    return Read(&value, sizeof value);
}
bool BinaryArchive::ReadInt64(int64_t& value) {
    return Read(&value, sizeof value);
}
bool BinaryArchive::ReadFloat(float& value) {
    return Read(&value, sizeof value);
}
bool BinaryArchive::ReadByte(uint8_t& value) {
    return Read(&value, sizeof value);
}
bool BinaryArchive::WriteInt32(int32_t value) {
    return Write(&value, sizeof value);
}
bool BinaryArchive::WriteInt64(int64_t value) {
    return Write(&value, sizeof value);
}
bool BinaryArchive::WriteFloat(float value) {
    return Write(&value, sizeof value);
}
bool BinaryArchive::WriteByte(uint8_t value) {
    return Write(&value, sizeof value);
}

uint64_t BinaryArchive::BytesWritten() const {
    if (loading_)
        return 0;
    // After a store is closed, writeCur_ is null and flushed_ alone is the total.
    return flushed_ + (writeCur_ ? static_cast<uint64_t>(writeCur_ - buffer_.data()) : 0);
}

uint64_t BinaryArchive::Remaining() const {
    if (!loading_ || failed_)
        return 0;
    uint64_t buffered = static_cast<uint64_t>(end_ - cur_);
    if (!file_)
        return buffered;
    // fileRemaining_ is zero once a pipe has been taken whole, so the buffered bytes are then the
    // whole answer.
    return buffered + fileRemaining_;
}

bool BinaryArchive::Close() {
    if (closed_)
        return !failed_;
    closed_ = true;
    if (loading_) {
        cur_ = end_;
        if (ownsFile_ && file_)
            std::fclose(file_);
        file_ = nullptr;
        return !failed_;
    }
    // The flush is skipped once failed, so nothing more reaches the writer.
    bool ok = !failed_ && FlushBuffer();
    writeCur_ = writeEnd_ = nullptr;
    if (fileOut_) {
        ok = ok && fileOut_->Commit();
        // The writer is released whether or not Commit succeeded.
        fileOut_.reset();
        failed_ = !ok;
    }
    return ok;
}

void BinaryArchive::Discard() {
    closed_ = true;
    // Marked failed so that every later read or write is refused.
    failed_ = true;
    if (file_ && ownsFile_)
        std::fclose(file_);
    file_ = nullptr;
    // The writer is dropped without Commit, which only Close calls.
    fileOut_.reset();
}

}  // namespace km
