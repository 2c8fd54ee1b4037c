#pragma once
// A Save On Server As whose upload got no reply of the service's own (a
// front end's page after it passed the request on, a lost or cut reply, a
// cancel) may still be stored a while later, under a GUID only that upload
// can have made. The document goes back to what it was at once; this is
// what it keeps to recognise the new server document should it turn up,
// and to become it.

#include <map>
#include <memory>
#include <string>

#include "model/file/StorageKind.h"
#include "platform/ElapsedClock.h"
#include "platform/Guid.h"

namespace km {

class Project;

struct SavedAsCopy {
    SavedAsCopy();
    ~SavedAsCopy();

    // The new server document.
    Guid id;
    std::string name;
    // What the document went back to: it becomes the server document only
    // while it still is that (no other Save As, no file opened into it).
    Guid formerId;
    std::u16string formerPath;
    StorageKind formerKind = StorageBinary;
    // Each iteration's, story's and task's GUID as it went back, to the one
    // the upload gave it.
    std::map<Guid, Guid> newGuids;
    // The project as it was uploaded; null when memory ran out.
    std::unique_ptr<Project> sent;
};

// Whether a store of an upload whose call ended at `ended` without the
// service's reply may still come after `asked`: the service may go on with
// a save for `within` after it took it. Measured by the clock that saw the
// shorter gap, so that a wall clock set forward never ends it early.
bool StoreMayComeAfter(ElapsedClock::time_point ended, ElapsedClock::time_point asked,
                       ElapsedClock::duration within);

// Every object that went back to its former GUID gets the upload's again;
// one added since keeps its own.
void TakeNewGuids(Project& project, const std::map<Guid, Guid>& newGuids);

// Whether the server's copy `stored`, as a copy from the server is read,
// holds exactly the upload `sent`, apart from its revision and the name it
// is listed under: nobody stored on top of it yet.
bool HoldsUpload(const Project& stored, const Project& sent);

// Whether `project` holds what `sent` holds: where either stands (its
// revision, its listed name, its selected node and pages) is left out.
bool SameContent(const Project& project, const Project& sent);

}  // namespace km
