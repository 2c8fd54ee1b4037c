#pragma once
// What the project-file service asks of whoever shows it: to run its long
// work (and show that it runs), to tell the user of a failure, to answer
// the question when another instance's change cannot be merged, and to take
// in a project that replaces the open one. The service itself shows
// nothing, so that it runs and is tested without a window.

#include <functional>
#include <memory>
#include <string>

#include "core/Dates.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/binary/SniffProjectFile.h"
#include "model/file/StorageKind.h"

namespace km {

class Project;

// The stretches of an open or a save that take long, in the order they come.
enum class ProjectFileStage {
    Reading,     // parsing the bytes read (on a worker: nothing may be shown)
    Writing,     // building the content into the temporary and syncing it
    Committing,  // the temporary renamed over the file
};

struct ProjectFileFailure {
    enum class Kind {
        NotOpened,         // the file could not be opened for reading at all (`error`)
        CannotOpen,        // opening failed with `error` (errno; 0: out of memory)
        Locked,            // another instance holds the file: `holder`, 0 when unknown
        TooLarge,          // beyond the largest project file read
        NotRecognised,     // its first bytes tell no format we read: `sniffed` says why
        ReadFailed,        // the content is no project: the reader's `code` and `text`
        WriteFailed,       // writing the `storage` form failed with `error` (0: out of memory)
        DateBeyondFormat,  // the `storage` form cannot hold the project's `date`
    };
    Kind kind = Kind::NotOpened;
    std::u16string path;
    StorageKind storage = StorageBinary;
    int error = 0;
    int holder = 0;
    int code = 0;
    std::string text;
    Date date = 0;
    SniffResult sniffed;
};

// Another instance changed the file since it was read or written, and the
// changes cannot be merged: write ours over theirs, take theirs (and write
// it), or stop the save.
enum class ExternalChangeAnswer { KeepMine, TakeTheirs, Cancel };

class ProjectFileHost {
public:
    virtual ~ProjectFileHost() = default;
    // Runs one long stretch and returns its result; a window keeps painted
    // meanwhile. The plain form simply runs it.
    virtual bool Run(ProjectFileStage stage, const std::function<bool()>& work);
    // Runs on the worker of a read that succeeded, just after it: what the
    // project's first use would otherwise wait for. The plain form does
    // nothing.
    virtual void PrepareForUse(Project& project);
    // Each failure is told once; the open or save then returns false.
    virtual void Failed(const ProjectFileFailure& failure) = 0;
    virtual ExternalChangeAnswer AskOnUnmergeableChange() = 0;
    // The merged or the other version replaces the open project's content
    // (the project keeps its address).
    virtual void TakeProject(std::unique_ptr<Project> project) = 0;
    // The `storage` form cannot hold all of the project: asked once, before
    // anything is written, whether to write it all the same (false stops
    // the save and leaves the file and the project as they were).
    virtual bool AcceptFormatLoss(const std::u16string& path, StorageKind storage,
                                  const BinaryFormatLoss& loss) = 0;
    // After such a save: the project as the file now holds it (read back
    // as an open reads it) replaces the open one's content, so that
    // nothing is shown as saved that the file does not hold.
    virtual void TakeWrittenForm(std::unique_ptr<Project> project, const BinaryFormatLoss& loss) = 0;
};

}  // namespace km
