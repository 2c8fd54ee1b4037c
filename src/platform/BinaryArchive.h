#pragma once
// A buffered stream of raw little-endian values over a byte buffer or a
// file, in one direction: loading or storing. Nothing is tagged, aligned
// or padded; what is written is exactly the bytes of the values.
//
// Errors never throw: a short read or a failed write puts the archive in
// the failed state, every later call fails, and the caller passes the
// false result up.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace km {

class SafeFileWriter;

class BinaryArchive {
public:
    static constexpr size_t kFileBufferSize = 4096;
    static constexpr size_t kMemoryBufferSize = 65536;
    // Writes into memory this long skip the buffer.
    static constexpr size_t kDirectWrite = 512;

    // Loads from bytes that the caller keeps alive while the archive lives.
    explicit BinaryArchive(std::span<const uint8_t> bytes);
    // Stores by appending to `out`, which grows geometrically; `out` holds
    // everything written once the archive is closed or destroyed.
    explicit BinaryArchive(std::vector<uint8_t>& out);
    ~BinaryArchive();
    BinaryArchive(const BinaryArchive&) = delete;
    BinaryArchive& operator=(const BinaryArchive&) = delete;

    // Stores nothing and only counts the bytes, to size a buffer before a
    // real write.
    static std::unique_ptr<BinaryArchive> ForMeasuring();

    // Loads from an open file, from its current position. The file stays
    // open and belongs to the caller. A stream of unknown length (a pipe)
    // is read whole first, so that Remaining is always exact.
    static std::unique_ptr<BinaryArchive> ForReadingFile(std::FILE* file);
    // Loads from the file at `path`; null when it cannot be opened.
    static std::unique_ptr<BinaryArchive> OpenForReading(const std::string& path);
    // Stores into a temporary file beside `path`; Close renames it over the
    // target, so a failed or abandoned write leaves the old file as it was.
    // Null when the temporary file cannot be created.
    static std::unique_ptr<BinaryArchive> CreateForWriting(const std::string& path);

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }
    bool Failed() const { return failed_; }

    bool Read(void* data, size_t count);
    bool Write(const void* data, size_t count);

    bool ReadInt32(int32_t& value);
    bool ReadInt64(int64_t& value);
    bool ReadFloat(float& value);
    bool ReadByte(uint8_t& value);
    bool WriteInt32(int32_t value);
    bool WriteInt64(int64_t value);
    bool WriteFloat(float value);
    bool WriteByte(uint8_t value);

    // Loading from bytes in memory: the bytes not read yet (empty for a
    // file), and passing over `count` of them as a read would.
    std::span<const uint8_t> Unread() const;
    bool Skip(size_t count);

    // Bytes stored so far.
    uint64_t BytesWritten() const;

    // Bytes that can still be read, exactly, so that a count or length can
    // be checked before anything is allocated.
    uint64_t Remaining() const;

    // Storing: writes out what is buffered and, for a file, makes it
    // durable and puts it in place. Loading: releases the file. False when
    // the archive failed at any point; a failed file store is discarded.
    bool Close();

private:
    BinaryArchive(bool loading);

    bool ReadSlow(void* data, size_t count);
    bool WriteSlow(const void* data, size_t count);
    bool Refill();
    void TakeWholeStream();
    bool FlushBuffer();
    void Discard();

    bool loading_;
    bool failed_ = false;
    bool closed_ = false;

    // The current window: reads take from [cur_, end_), writes fill it.
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint8_t* writeCur_ = nullptr;
    uint8_t* writeEnd_ = nullptr;

    std::vector<uint8_t>* memoryOut_ = nullptr;
    uint64_t flushed_ = 0;  // stored bytes that have left the buffer

    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    uint64_t fileRemaining_ = 0;  // past the buffered window
    bool sizeKnown_ = false;
    std::vector<uint8_t> buffer_;
    std::unique_ptr<SafeFileWriter> fileOut_;  // storing into a file
};

}  // namespace km
