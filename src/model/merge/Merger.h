#pragma once
// Every open document owns one Merger. It keeps the base copy of the
// document's project (as last read from or written to its file, or last
// received from or sent to the server) with where it came from and, for a
// file, the digest of the bytes it was read from. With these it tells the
// document whether someone else changed the file, and merges that other
// version with the document's own. It shows no message: every answer is a
// flag, and the caller decides what the user sees.

#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/merge/DigestAhead.h"
#include "platform/FileIdentity.h"

namespace km {

struct PossibleBases;

class Merger {
public:
    Merger();
    virtual ~Merger();
    Merger(const Merger&) = delete;
    Merger& operator=(const Merger&) = delete;

    // Reads a project file of any format into `project`, silently. The file
    // is read from its start wherever it is positioned; `path` only names
    // it for the XML reader. A read project is synchronized and not new.
    static bool LoadProjectFile(std::FILE* file, Project& project, const std::u16string& path);

    // The file's content becomes the base; path and digest are recorded.
    // On failure the Merger has no base but keeps the path, so that the
    // file counts as changed: it cannot be compared.
    bool SetBaseFromFile(const std::u16string& path, std::FILE* file);
    // A copy of a project as a base keeps it (nullptr when memory ran out;
    // then the copy is half made and dropped). Only reads `project`, so that
    // a save can make it on a thread while it writes. With `previous` (a
    // base, see NextBaseSource), each iteration it holds unchanged is taken
    // over from it rather than copied: bases are never changed.
    static std::unique_ptr<Project> CopyForBase(const Project& project, const Project* previous = nullptr);
    // The base a copy for the next one may take iterations from (null
    // without one); it stays as it is until the base is replaced.
    const Project* NextBaseSource() const { return hasBase_ ? base_.get() : nullptr; }
    // The project just read from or written to `path`, copied by
    // CopyForBase, becomes the base with the digest of exactly the bytes
    // read or written; nothing is parsed again. A null copy leaves the
    // Merger without a base but with the path, as SetBaseFromFile's failure.
    // The digest may still be in the making (a save need not wait for it):
    // it is waited for where it is first needed. An empty digest never
    // matches a file. With `identity`, the file as it was when read or
    // just written: while the file still has it, it is taken as unchanged
    // without being read.
    bool SetBaseFromCopy(const std::u16string& path, std::unique_ptr<Project> copy,
                         std::future<std::string> fileMd5, std::optional<FileIdentity> identity = {});
    // A copy of a project in memory becomes the base (server documents); its
    // server document name stands in for the path. False when memory runs
    // out; the Merger then has no base.
    bool SetBase(const Project& project);
    // True when `path` is the base's file and its content no longer has the
    // recorded digest, and also when the file cannot be read at all or no
    // base could be made from it: a file whose state is unknown must never
    // be overwritten unasked.
    // A file with the identity recorded with the base is unchanged. With
    // `ahead` (see DigestFileAhead), its digest stands in for reading the
    // file when the file is still the one it digested.
    bool IsFileChanged(const std::u16string& path, std::FILE* file, DigestAhead* ahead = nullptr) const;
    // Starts digesting the file at path when IsFileChanged would read it
    // (its base's file, no longer as recorded); nullptr otherwise.
    std::unique_ptr<DigestAhead> DigestFileAhead(const std::u16string& path) const;
    // The current content of the base's file becomes the other version;
    // without a base nothing happens. Memory running out throws, with no
    // other version.
    void LoadOtherFromFile(std::FILE* file);
    // A copy of `project` (the server's newer copy) becomes the other
    // version; false without a base.
    bool TakeOther(const Project& project);
    // Merges other, local and base three ways into `result`; false without
    // both copies or on a conflict, and then `result` must not be used.
    // With `possible`, where the base the other version was built on is not
    // known for certain, against each base it names (model/merge/PossibleBases.h).
    bool Merge(const Project& local, Project& result, const PossibleBases* possible = nullptr);
    // Hands the other version to the caller; an empty one takes its place.
    std::unique_ptr<Project> DetachOther();
    // Once a merge with the other version was taken in, that version becomes
    // the base: the next merge compares against what was taken, so the
    // changes it brought are no longer the document's own, while edits not
    // yet stored stay differences from it. No file digest goes with it, so a
    // file base made this way counts as changed. False without an other
    // version (the base is then as it was). With `replaced`, the base it
    // replaces is handed over rather than let go, for PutBackBase.
    bool TakeOtherAsBase(std::unique_ptr<Project>* replaced = nullptr);
    // A base handed over by TakeOtherAsBase becomes the base again: a save
    // that took a merge in and then failed goes back to where it began.
    void PutBackBase(std::unique_ptr<Project> base);

    bool HasBase() const { return hasBase_; }
    bool HasOther() const { return hasOther_; }
    const Project& GetBase() const { return *base_; }
    const Project& GetOther() const { return *other_; }
    const std::u16string& GetPath() const { return path_; }
    const std::string& GetFileMd5() const;

private:
    // Loads from the bytes of a whole file, so that a caller can keep the
    // digest of exactly what was read.
    static bool LoadProjectBytes(std::span<const uint8_t> bytes, Project& project,
                                 const std::u16string& path);
    // Freeing a large project takes a while, and a digest no longer needed
    // may still be in the making: both are let go on a thread, waited for
    // by the next one's or by the Merger's end.
    void Retire(std::unique_ptr<Project> old, std::future<std::string> oldMd5);
    // False, with the base reset, when memory runs out midway.
    bool CopyBase(const Project& project);

    std::unique_ptr<Project> base_;
    std::future<void> retired_;       // an earlier base and digest let go
    std::unique_ptr<Project> other_;  // declared last: destroyed first
    bool hasBase_ = false;
    bool hasOther_ = false;
    // Kept also when no base could be made, so that the file is never
    // taken as unchanged.
    std::u16string path_;
    // A digest still in the making, taken into fileMd5_ on first use.
    mutable std::future<std::string> pendingMd5_;
    mutable std::string fileMd5_;
    std::optional<FileIdentity> fileIdentity_;
};

}  // namespace km
