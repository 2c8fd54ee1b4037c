/*
 * Replaces a project subtree with content read from an undo image while keeping the present
 * objects at their addresses. Each TakeImageContent compares its object's own fields with
 * SameContent and reports a difference. MergeChildren then pairs present and read children by GUID
 * and recurses into each pair, so a project walks down through iterations and stories to tasks.
 * Read children without a partner join the tree as added, and present ones left unpaired are
 * reported as removed along with their parent. Children must be merged before the parent's fields
 * are overwritten, because overwriting would drop the present child list.
 */
#include "model/undo/ImageMerge.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "model/Project.h"

namespace km {

namespace {

// Own content: what the image holds of the object apart from its children
// and its state against the server copy.
bool SameContent(const Task& a, const Task& b) {
    // Owner and id are not compared: the id already matched when pairing, and the owner is put
    // back after the move.
    return a.no == b.no && a.change == b.change && a.workType == b.workType && a.changeDate == b.changeDate &&
           a.startDay == b.startDay && a.name == b.name && a.estimation == b.estimation && a.days == b.days &&
           a.assignedTo == b.assignedTo && a.description == b.description;
}

bool SameContent(const Story& a, const Story& b) {
    return a.shortName == b.shortName && a.name == b.name && a.description == b.description &&
           a.rtf == b.rtf && a.no == b.no && a.priority == b.priority;
}

bool SameContent(const Resource& a, const Resource& b) {
    return a.name == b.name && a.type == b.type && a.rate == b.rate && a.encryptedRate == b.encryptedRate &&
           a.workDayManDays == b.workDayManDays && a.notTrackedManDays == b.notTrackedManDays;
}

// Resources are paired by position, so the same resources in another order count as a change.
// Every pointer in both lists must be non-null.
bool SameResources(const ResourceList& a, const ResourceList& b) {
    if (a.resources.size() != b.resources.size())
        return false;
    for (size_t i = 0; i < a.resources.size(); ++i) {
        if (!SameContent(*a.resources[i], *b.resources[i]))
            return false;
    }
    return true;
}

bool SameContent(const Iteration& a, const Iteration& b) {
    // Both iterations must hold passedDays and resources. Of the passed days, only the bug and
    // change counts are compared.
    const PassedDayList& x = *a.passedDays;
    const PassedDayList& y = *b.passedDays;
    return a.name == b.name && a.workDay == b.workDay && a.noWorkDay == b.noWorkDay &&
           a.notTrackedDay == b.notTrackedDay && a.length == b.length && a.startDate == b.startDate &&
           a.trackDate == b.trackDate && a.no == b.no && x.openedBugs == y.openedBugs &&
           x.openedChanges == y.openedChanges && x.closedBugs == y.closedBugs &&
           x.closedChanges == y.closedChanges && SameResources(*a.resources, *b.resources);
}

// The read children in the image's order, each a present child with the
// same GUID where there is one (used once: a GUID repeated by a merge or an
// old file pairs up in order). A read child may be a present one already
// (a story whose record was unchanged): it pairs with itself.
template <typename Child, typename Parent>
std::vector<std::shared_ptr<Child>> MergeChildren(std::vector<std::shared_ptr<Child>>& present,
                                                  std::vector<std::shared_ptr<Child>>& read, Parent& parent,
                                                  ImageChanges& changes) {
    // A multimap is used because a GUID may repeat among siblings. Entries are erased as they
    // pair, so what stays after the loop is exactly the unpaired present children.
    std::unordered_multimap<Guid, std::shared_ptr<Child>, GuidHash> byGuid;
    byGuid.reserve(present.size());
    for (auto& child : present)
        byGuid.emplace(child->id, child);
    std::vector<std::shared_ptr<Child>> merged;
    merged.reserve(read.size());
    for (auto& fresh : read) {
        auto [found, end] = byGuid.equal_range(fresh->id);
        // Prefer the entry that is the read child itself. Taking the first entry instead would
        // pour its content into a sibling with the same GUID, and the child itself would then be
        // reported as removed.
        for (auto same = found; same != end; ++same) {
            if (same->second == fresh) {
                found = same;
                break;
            }
        }
        if (found == end) {
            fresh->owner = &parent;
            changes.added.push_back(fresh.get());
            merged.push_back(std::move(fresh));
            continue;
        }
        // The present object is the one kept, so pointers to it stay valid. Content is copied only
        // when the two are distinct objects.
        std::shared_ptr<Child> kept = std::move(found->second);
        byGuid.erase(found);
        kept->owner = &parent;
        if (kept != fresh)
            TakeImageContent(*kept, *fresh, changes);
        merged.push_back(std::move(kept));
    }
    // What no read child paired with is gone; listed in the present order.
    for (auto& child : present) {
        auto [found, end] = byGuid.equal_range(child->id);
        // Matching by pointer, not just by GUID, tells apart siblings that share a GUID when only
        // some of them were paired.
        if (std::any_of(found, end, [&](const auto& entry) { return entry.second == child; }))
            changes.removed.push_back({&parent, child->id, child});
    }
    return merged;
}

}  // namespace

void TakeImageContent(Task& target, Task& fresh, ImageChanges& changes) {
    if (!SameContent(target, fresh))
        changes.changed.push_back(&target);
    // Move-assignment also takes fresh's owner, which MergeChildren does not set on a paired read
    // child, so the present owner is saved and put back.
    Story* owner = target.owner;
    target = std::move(fresh);
    target.owner = owner;
}

void TakeImageContent(Story& target, Story& fresh, ImageChanges& changes) {
    if (!SameContent(target, fresh))
        changes.changed.push_back(&target);
    // Tasks are merged while target still holds its present list. The move-assignment below
    // overwrites target.tasks with fresh's leftover list, so the merged list is restored after it.
    std::vector<TaskPtr> tasks = MergeChildren(target.tasks, fresh.tasks, target, changes);
    Iteration* owner = target.owner;
    target = std::move(fresh);
    target.owner = owner;
    target.tasks = std::move(tasks);
}

void TakeImageContent(Iteration& target, Iteration& fresh, ImageChanges& changes) {
    if (!SameContent(target, fresh))
        changes.changed.push_back(&target);
    // Unlike the story, the iteration is updated field by field, so its owner and any field not
    // listed here keep their present values.
    target.stories = MergeChildren(target.stories, fresh.stories, target, changes);
    target.id = fresh.id;
    target.name = std::move(fresh.name);
    // Swapping gives the present iteration the read sub-objects, which then need their owner
    // reset; the old ones end up in fresh.
    std::swap(target.passedDays, fresh.passedDays);
    target.passedDays->owner = &target;
    std::swap(target.resources, fresh.resources);
    target.resources->owner = &target;
    target.workDay = std::move(fresh.workDay);
    target.noWorkDay = std::move(fresh.noWorkDay);
    target.notTrackedDay = std::move(fresh.notTrackedDay);
    target.deletedStory = std::move(fresh.deletedStory);
    target.length = fresh.length;
    target.startDate = fresh.startDate;
    target.trackDate = fresh.trackDate;
    target.isNew = fresh.isNew;
    target.syncStatus = fresh.syncStatus;
    target.no = fresh.no;
}

void TakeImageContent(Project& target, Project& fresh, ImageChanges& changes) {
    changes.changed.push_back(&target);  // has no state of its own against the server
    target.iterations = MergeChildren(target.iterations, fresh.iterations, target, changes);
    target.name = std::move(fresh.name);
    target.serverDocumentName = std::move(fresh.serverDocumentName);
    target.isNew = fresh.isNew;
    target.selectedNode = std::move(fresh.selectedNode);
    target.deletedIteration = std::move(fresh.deletedIteration);
    target.passwordHash = fresh.passwordHash;
    target.binaryHeader = std::move(fresh.binaryHeader);
    target.password = std::move(fresh.password);
    target.id = fresh.id;
    target.serverTimestamp = fresh.serverTimestamp;
    target.user = std::move(fresh.user);
    target.taskLastActiveIndex = fresh.taskLastActiveIndex;
    target.storyLastActiveIndex = fresh.storyLastActiveIndex;
    target.iterationLastActiveIndex = fresh.iterationLastActiveIndex;
    target.projectLastActiveIndex = fresh.projectLastActiveIndex;
    target.type = fresh.type;
    target.units = fresh.units;
    target.estimatedPercent = fresh.estimatedPercent;
    std::swap(target.workTypes, fresh.workTypes);
}

}  // namespace km
