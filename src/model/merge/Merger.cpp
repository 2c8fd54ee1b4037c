#include "model/merge/Merger.h"

#include <cstdio>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "model/ShownDayRecords.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/ProjectFileBytes.h"
#include "model/binary/SniffProjectFile.h"
#include "model/merge/PossibleBases.h"
#include "model/merge/SharedIterations.h"
#include "model/xml/XMLSerializer.h"

namespace km {

Merger::Merger() : base_(std::make_unique<Project>()), other_(std::make_unique<Project>()) {}

Merger::~Merger() = default;

bool Merger::LoadProjectBytes(std::span<const uint8_t> bytes, Project& project,
                              const std::u16string& /*path*/) {
    if (bytes.size() < kProjectFileProbeSize)
        return false;
    ReadResult read;
    switch (SniffProjectBytes(bytes.data())) {
        case kProjectFileCompressedXml:
        case kProjectFilePlainXml: {
            // Bound to a serializer of its own that dies with this call: the
            // base keeps no unknown content of the file, only its project.
            XMLSerializer serializer(&project);
            read = serializer.LoadBytes(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            break;
        }
        case kProjectFileBinary: read = ReadBinaryProject(project, bytes); break;
        default: return false;
    }
    // Memory running out is no unreadable file: the caller says what it is
    // (a save tells it as such, and never asks whether to write over a
    // change it could not read).
    if (read.outOfMemory)
        throw std::bad_alloc();
    if (!read.ok)
        return false;
    // As the document's own project was read, so that the three compare alike.
    NormaliseDayRecords(project, false);
    project.MarkAllSynchronized();
    project.isNew = false;
    return true;
}

bool Merger::LoadProjectFile(std::FILE* file, Project& project, const std::u16string& path) {
    try {
        std::vector<uint8_t> bytes;
        if (ReadProjectFileBytes(file, bytes) && LoadProjectBytes(bytes, project, path))
            return true;
    } catch (const std::bad_alloc&) {
        // Out of memory is a failed read, never half a project.
    }
    project.Reset();
    return false;
}

bool Merger::SetBaseFromFile(const std::u16string& path, std::FILE* file) {
    base_->Reset();
    path_ = path;
    pendingMd5_ = {};
    fileMd5_.clear();
    fileIdentity_.reset();
    // One read: the digest describes exactly the bytes the base came from,
    // even if someone writes the file between two reads.
    try {
        std::vector<uint8_t> bytes;
        hasBase_ = ReadProjectFileBytes(file, bytes) && LoadProjectBytes(bytes, *base_, path);
        if (hasBase_)
            fileMd5_ = Md5Hex(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        hasBase_ = false;
    }
    if (!hasBase_)
        base_->Reset();
    return hasBase_;
}

std::unique_ptr<Project> Merger::CopyForBase(const Project& project, const Project* previous) {
    try {
        auto copy = std::make_unique<Project>();
        ProjectCopyOptions options;
        // A base is compared, never undone: a copy of the steps would only
        // hold memory.
        options.withHistory = false;
        if (previous)
            options.taken = [&](size_t i) { return SharedIteration(project, previous, i); };
        copy->CopyFrom(project, options);
        // As a base read from the file would be; an iteration taken over is
        // so already, and is left untouched.
        copy->deletedIteration.clear();
        for (size_t i = 0; i < copy->iterations.size(); ++i) {
            if (!previous || i >= previous->iterations.size() ||
                copy->iterations[i] != previous->iterations[i])
                copy->iterations[i]->MarkSynchronized();
        }
        copy->isNew = false;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool Merger::SetBaseFromCopy(const std::u16string& path, std::unique_ptr<Project> copy,
                             std::future<std::string> fileMd5, std::optional<FileIdentity> identity) {
    path_ = path;
    std::future<std::string> oldMd5 = std::exchange(pendingMd5_, std::move(fileMd5));
    fileMd5_.clear();
    fileIdentity_ = identity;
    hasBase_ = copy != nullptr;
    std::unique_ptr<Project> old;
    if (copy) {
        old = std::exchange(base_, std::move(copy));
        // Iterations taken over from the old base belong to this one now
        // (their sync state stays).
        for (const IterationPtr& iteration : base_->iterations)
            iteration->owner = base_.get();
    } else
        base_->Reset();
    Retire(std::move(old), std::move(oldMd5));
    return hasBase_;
}

void Merger::Retire(std::unique_ptr<Project> old, std::future<std::string> oldMd5) {
    if (retired_.valid())
        retired_.wait();
    try {
        retired_ =
            std::async(std::launch::async, [old = std::move(old), oldMd5 = std::move(oldMd5)]() mutable {
                old.reset();
                oldMd5 = {};
            });
    } catch (const std::system_error&) {
        // No thread: let go here, with the task that held them.
    } catch (const std::bad_alloc&) {
        // Likewise without the memory for the task.
    }
}

bool Merger::SetBase(const Project& project) {
    path_ = Utf8ToWide(project.GetServerDocumentName());
    fileIdentity_.reset();  // it belonged to a file
    hasBase_ = CopyBase(project);
    return hasBase_;
}

bool Merger::CopyBase(const Project& project) {
    try {
        base_->CopyFrom(project);
        // A base is compared, never undone: its copy of the steps would only
        // hold memory.
        base_->undoHistory->ClearUndo();
        base_->undoHistory->ClearRedo();
        return true;
    } catch (const std::bad_alloc&) {
        // A half copy must never be merged against.
        base_->Reset();
        return false;
    }
}

bool Merger::IsFileChanged(const std::u16string& path, std::FILE* file, DigestAhead* ahead) const {
    if (path.empty() || path != path_)
        return false;
    if (!hasBase_)
        return true;
    FileIdentity now;
    if (fileIdentity_ && file && std::fflush(file) == 0 && FileIdentityOf(::fileno(file), now) &&
        now == *fileIdentity_)
        return false;
    if (ahead) {
        if (const std::optional<std::string> digest = ahead->For(file))
            return *digest != GetFileMd5();
    }
    std::string digest;
    if (!ComputeFileMd5(file, digest))
        return true;
    return digest != GetFileMd5();
}

const std::string& Merger::GetFileMd5() const {
    if (pendingMd5_.valid())
        fileMd5_ = pendingMd5_.get();
    return fileMd5_;
}

std::unique_ptr<DigestAhead> Merger::DigestFileAhead(const std::u16string& path) const {
    if (path.empty() || path != path_ || !hasBase_)
        return nullptr;
    const std::string utf8 = WideToUtf8(path);
    FileIdentity now;
    if (fileIdentity_ && FileIdentityOfPath(utf8, now) && now == *fileIdentity_)
        return nullptr;  // checked again under the lock
    return std::make_unique<DigestAhead>(utf8);
}

void Merger::LoadOtherFromFile(std::FILE* file) {
    if (!hasBase_)
        return;
    other_->Reset();
    hasOther_ = false;
    try {
        std::vector<uint8_t> bytes;
        hasOther_ = ReadProjectFileBytes(file, bytes) && LoadProjectBytes(bytes, *other_, path_);
    } catch (const std::bad_alloc&) {
        // No unreadable file: the save tells it as memory running out, and
        // never asks whether to write over a change it could not read.
        other_->Reset();
        throw;
    }
    if (!hasOther_)
        other_->Reset();
}

bool Merger::TakeOther(const Project& project) {
    if (!hasBase_)
        return false;
    hasOther_ = true;
    other_->CopyFrom(project);
    return true;
}

bool Merger::Merge(const Project& local, Project& result, const PossibleBases* possible) {
    if (!hasBase_ || !hasOther_)
        return false;
    if (possible)
        return MergeAgainstPossibleBases(*other_, local, *base_, *possible, result);
    result.Reset();
    if (!result.MergeProjects(*other_, local, *base_))
        return false;
    // One side's calendar or change date with the other's records may leave
    // days that the grids would show differently.
    NormaliseDayRecords(result, true);
    return true;
}

std::unique_ptr<Project> Merger::DetachOther() {
    std::unique_ptr<Project> detached = std::move(other_);
    other_ = std::make_unique<Project>();
    hasOther_ = false;
    return detached;
}

bool Merger::TakeOtherAsBase(std::unique_ptr<Project>* replaced) {
    if (!hasOther_)
        return false;
    std::unique_ptr<Project> fresh;
    try {
        fresh = std::make_unique<Project>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::unique_ptr<Project> old = std::exchange(base_, std::exchange(other_, std::move(fresh)));
    hasOther_ = false;
    hasBase_ = true;
    base_->undoHistory->ClearUndo();
    base_->undoHistory->ClearRedo();
    std::future<std::string> oldMd5 = std::exchange(pendingMd5_, {});
    fileMd5_.clear();
    fileIdentity_.reset();
    if (replaced)
        *replaced = std::exchange(old, nullptr);
    Retire(std::move(old), std::move(oldMd5));
    return true;
}

void Merger::PutBackBase(std::unique_ptr<Project> base) {
    if (!base)
        return;
    Retire(std::exchange(base_, std::move(base)), {});
    hasBase_ = true;
}

}  // namespace km
