#include "model/merge/Merger.h"

#include <cstdio>
#include <vector>

#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/SniffProjectFile.h"
#include "model/xml/XMLSerializer.h"

namespace km {

namespace {

// The XML reader takes an open file; this one serves bytes already read.
struct MemoryFile {
    std::FILE* file = nullptr;
    explicit MemoryFile(std::span<const uint8_t> bytes)
    {
        if (!bytes.empty())
            file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    }
    ~MemoryFile()
    {
        if (file)
            std::fclose(file);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
};

// The whole content of an open file, read from its start.
bool ReadWholeFile(std::FILE* file, std::vector<uint8_t>& out)
{
    out.clear();
    if (!file || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    uint8_t block[1 << 16];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof(block), file);
        out.insert(out.end(), block, block + got);
        if (got < sizeof(block))
            break;
    }
    return !std::ferror(file);
}

}  // namespace

Merger::Merger() : base_(std::make_unique<Project>()), other_(std::make_unique<Project>()) {}

Merger::~Merger() = default;

bool Merger::LoadProjectBytes(std::span<const uint8_t> bytes, Project& project,
                              const std::u16string& path)
{
    if (bytes.size() < kProjectFileProbeSize)
        return false;
    bool read = false;
    int code = 0;
    switch (SniffProjectBytes(bytes.data())) {
    case kProjectFileCompressedXml:
    case kProjectFilePlainXml: {
        // Bound to a document of its own that dies with this call: the
        // document's serializer keeps the XML it read, this one must not.
        XMLSerializer serializer(&project);
        MemoryFile memory(bytes);
        read = memory.file && serializer.LoadFile(WideToUtf8(path), memory.file, code);
        break;
    }
    case kProjectFileBinary:
        read = ReadBinaryProject(project, bytes, code);
        break;
    default:
        return false;
    }
    if (!read)
        return false;
    project.MarkAllSynchronized();
    project.isNew = false;
    return true;
}

bool Merger::LoadProjectFile(std::FILE* file, Project& project, const std::u16string& path)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFile(file, bytes) && LoadProjectBytes(bytes, project, path);
}

bool Merger::SetBaseFromFile(const std::u16string& path, std::FILE* file)
{
    base_->Reset();
    // One read: the digest describes exactly the bytes the base came from,
    // even if someone writes the file between two reads.
    std::vector<uint8_t> bytes;
    hasBase_ = ReadWholeFile(file, bytes) && LoadProjectBytes(bytes, *base_, path);
    if (!hasBase_) {
        path_.clear();
        return false;
    }
    path_ = path;
    fileMd5_ = Md5Hex(bytes.data(), bytes.size());
    return true;
}

void Merger::SetBase(const Project& project)
{
    base_->CopyFrom(project);
    hasBase_ = true;
    path_ = Utf8ToWide(project.GetServerDocumentName());
}

bool Merger::IsFileChanged(const std::u16string& path, std::FILE* file) const
{
    if (!hasBase_ || path != path_)
        return false;
    std::string digest;
    if (!ComputeFileMd5(file, digest))
        return true;
    return digest != fileMd5_;
}

void Merger::LoadOtherFromFile(std::FILE* file)
{
    if (!hasBase_)
        return;
    other_->Reset();
    hasOther_ = LoadProjectFile(file, *other_, path_);
}

bool Merger::TakeOther(const Project& project)
{
    if (!hasBase_)
        return false;
    hasOther_ = true;
    other_->CopyFrom(project);
    return true;
}

bool Merger::Merge(const Project& local, Project& result)
{
    if (!hasBase_ || !hasOther_)
        return false;
    result.Reset();
    return result.MergeProjects(*other_, local, *base_);
}

std::unique_ptr<Project> Merger::DetachOther()
{
    std::unique_ptr<Project> detached = std::move(other_);
    other_ = std::make_unique<Project>();
    hasOther_ = false;
    return detached;
}

}  // namespace km
