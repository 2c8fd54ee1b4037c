#include "model/merge/StoredFormMerge.h"

#include <new>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/merge/Merger.h"

namespace km {

namespace {

// The form writes every object in the document's order, so the two trees
// pair by position; a pair that does not match leaves the copy unusable.
bool TakeStoryState(const Story& from, Story& to) {
    if (from.GetGuid() != to.GetGuid() || from.tasks.size() != to.tasks.size())
        return false;
    to.syncStatus = from.syncStatus;
    to.rtfSynchronized = from.rtfSynchronized;
    to.deletedTask = from.deletedTask;
    for (size_t i = 0; i < from.tasks.size(); ++i) {
        if (from.tasks[i]->GetGuid() != to.tasks[i]->GetGuid())
            return false;
        to.tasks[i]->syncStatus = from.tasks[i]->syncStatus;
    }
    return true;
}

bool TakeSyncState(const Project& from, Project& to) {
    if (from.iterations.size() != to.iterations.size())
        return false;
    to.deletedIteration = from.deletedIteration;
    for (size_t i = 0; i < from.iterations.size(); ++i) {
        const Iteration& source = *from.iterations[i];
        Iteration& target = *to.iterations[i];
        if (source.GetGuid() != target.GetGuid() || source.stories.size() != target.stories.size())
            return false;
        target.syncStatus = source.syncStatus;
        target.deletedStory = source.deletedStory;
        for (size_t s = 0; s < source.stories.size(); ++s)
            if (!TakeStoryState(*source.stories[s], *target.stories[s]))
                return false;
    }
    return true;
}

}  // namespace

bool StoredFormForMerge(Project& project, Project& out) {
    // The read marks everything synchronized, as an open does; a server
    // upload in the older form sends only what is not, so the document's
    // own state goes with its content.
    if (!ReadBackBinaryForm(project, out) || !TakeSyncState(project, out))
        return false;
    out.isNew = project.isNew;
    // The form keeps the password's hash, never the password: given in this
    // run, it still opens the rates the form holds enciphered.
    if (!project.password.empty() && out.HasPassword())
        out.CheckPassword(project.password);
    return true;
}

bool MergeStoredForm(Merger& merger, Project& local, Project& result, const PossibleBases* possible) {
    Project stored;
    // The form of a project whose dates it holds fails to be made only for
    // want of memory, and that is no conflict: the caller must not ask the
    // user to give up either side's changes for it.
    if (!StoredFormForMerge(local, stored))
        throw std::bad_alloc();
    return merger.Merge(stored, result, possible);
}

}  // namespace km
