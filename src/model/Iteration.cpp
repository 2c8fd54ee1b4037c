/*
 * An iteration holds its stories as shared pointers whose owner points back to it. Copying,
 * inserting and merging keep the stories' numbers, owners and sync status in step. A story removed
 * while the project is on the server leaves its GUID in deletedStory. A merge runs in two steps:
 * BuildStoryPresence marks the GUIDs of the three versions, then ApplyStoryPresence, called on the
 * result, deletes or adds stories by DecidePresence.
 */
#include "model/Iteration.h"

#include <algorithm>

#include "core/TextEncoding.h"
#include "model/NoCaseCompare.h"
#include "model/NumberedList.h"
#include "model/Project.h"

namespace km {

Iteration::Iteration()
    : passedDays(std::make_unique<PassedDayList>(this)), resources(std::make_unique<ResourceList>(this)) {
    Reset();
}

// Only resets the values; id stays as Guid's default until the caller sets it.
Iteration::Iteration(WithoutGuid)
    : passedDays(std::make_unique<PassedDayList>(this)), resources(std::make_unique<ResourceList>(this)) {
    ResetValues();
}

Iteration::~Iteration() = default;

void Iteration::Reset() {
    ResetValues();
    id = NewGuid();
}

void Iteration::ResetValues() {
    syncStatus = SyncNew;
    name.clear();
    deletedStory.clear();
    stories.clear();
    workDay.clear();
    noWorkDay.clear();
    notTrackedDay.clear();
    length = -1;
    startDate = TodayDate();
    // The track date starts one day (kSecondsPerDay) before the start date.
    trackDate = TodayDate() - kSecondsPerDay;
    no = 0;
}

bool Iteration::IsXP() const {
    // An iteration with no owner is neither XP nor on the server.
    return owner && owner->IsXP();
}

bool Iteration::IsOnServer() const {
    // A nonzero serverTimestamp counts as on the server; only then does RemoveStory record deleted
    // GUIDs.
    return owner && owner->serverTimestamp != 0;
}

void Iteration::CopyFrom(const Iteration& source, bool moving, bool exact) {
    owner = source.owner;
    name = source.name;
    if (moving && owner) {
        const auto taken = [this](const std::string& candidate) {
            return std::any_of(owner->iterations.begin(), owner->iterations.end(),
                               [&](const auto& it) { return EqualsNoCaseUtf8(it->name, candidate); });
        };
        // A moved name gets '_' prefixes until no iteration of the owner has it, ignoring case:
        // with "sprint 1" and "_Sprint 1" present, "Sprint 1" becomes "__Sprint 1".
        while (taken(name))
            name = "_" + name;
    }
    for (const auto& sourceStory : source.stories) {
        // An exact copy keeps each story's GUID; otherwise the constructor draws a fresh one and
        // `moving` is passed on.
        auto story = exact ? std::make_shared<Story>(WithoutGuid{}) : std::make_shared<Story>();
        if (exact) {
            story->CopyFrom(*sourceStory, false, true);
            story->id = sourceStory->id;
        } else {
            story->CopyFrom(*sourceStory, moving, false);
        }
        story->owner = this;
        story->MarkModified();
        stories.push_back(story);
    }
    // passedDays copies only values and keeps its owner. resources gets this as its owner after
    // CopyFrom, whatever CopyFrom left there.
    passedDays->CopyValuesFrom(*source.passedDays);
    resources->CopyFrom(*source.resources);
    resources->owner = this;
    workDay = source.workDay;
    noWorkDay = source.noWorkDay;
    notTrackedDay = source.notTrackedDay;
    length = source.length;
    startDate = source.startDate;
    trackDate = source.trackDate;
    isNew = source.isNew;
    syncStatus = source.syncStatus;
    no = source.no;
    // Only an exact copy, whose stories keep their GUIDs, carries over the deleted story GUIDs.
    if (exact)
        deletedStory = source.deletedStory;
    MarkModified();
}

// ---- Stories ----

StoryPtr Iteration::AddStory(const std::string& storyId) {
    auto story = std::make_shared<Story>();
    story->owner = this;
    story->shortName = storyId;
    // The number is the position at the end: a third story gets 2. AddStoryWithGuid sets no number
    // and leaves the iteration's status alone.
    story->no = static_cast<int32_t>(stories.size());
    story->MarkModified();
    stories.push_back(story);
    MarkModified();
    return story;
}

StoryPtr Iteration::AddStoryWithGuid(const Guid& guid) {
    auto story = std::make_shared<Story>(WithoutGuid{});
    story->owner = this;
    story->MarkModified();
    story->id = guid;
    stories.push_back(story);
    return story;
}

StoryPtr Iteration::FindStoryById(const std::string& storyId) const {
    for (const auto& story : stories) {
        // The first match wins; story IDs can repeat after a merge.
        if (story->shortName == storyId)
            return story;
    }
    return nullptr;
}

StoryPtr Iteration::FindStoryByGuid(const Guid& guid) const {
    for (const auto& story : stories) {
        if (story->id == guid)
            return story;
    }
    return nullptr;
}

void Iteration::SetStoryOwners() {
    for (auto& story : stories) {
        story->owner = this;
        story->MarkModified();
    }
}

void Iteration::RenumberStories() {
    // A story whose number stays has nothing new for the server copy; the
    // tree renumbers every iteration it shows, and marking all of them would
    // send every story with the next upload after merely opening a file.
    for (size_t i = 0; i < stories.size(); ++i) {
        // After removing story 1 of 0,1,2 the numbers are 0,2; only the second story is renumbered
        // to 1 and marked.
        if (stories[i]->no == static_cast<int32_t>(i))
            continue;
        stories[i]->no = static_cast<int32_t>(i);
        stories[i]->MarkModified();
    }
}

bool Iteration::RemoveStory(const std::string& storyId) {
    StoryPtr story = FindStoryById(storyId);
    return story && RemoveStory(story.get());
}

bool Iteration::RemoveStory(const Story* story) {
    auto it =
        std::find_if(stories.begin(), stories.end(), [story](const StoryPtr& s) { return s.get() == story; });
    if (it == stories.end())
        return false;
    // The GUID is kept for the upload only while the project is on the server.
    if (IsOnServer())
        deletedStory.push_back((*it)->id);
    stories.erase(it);
    RenumberStories();
    MarkModified();
    return true;
}

void Iteration::MoveStoryNumber(int32_t from, int32_t to) {
    MoveNumber(stories, from, to);
}

void Iteration::SortStoriesByNumber() {
    SortByNumber(stories);
}

void Iteration::TakeIdentityOf(const Iteration& source) {
    id = source.id;
    // Pairs stories by position up to the shorter list; extra stories keep their GUIDs.
    for (size_t i = 0; i < stories.size() && i < source.stories.size(); ++i)
        stories[i]->TakeIdentityOf(*source.stories[i]);
}

StoryPtr Iteration::InsertStoryCopy(const Story& source, int32_t number, bool moving) {
    MarkModified();
    OpenNumber(stories, number);
    auto story = std::make_shared<Story>();
    story->owner = this;
    story->CopyFrom(source, moving, false);
    // The story is appended at the back yet carries `number`, so vector order and numbers may
    // differ until SortStoriesByNumber.
    story->no = number;
    std::string storyId = source.shortName;
    const auto taken = [this](const std::string& candidate) {
        return std::any_of(stories.begin(), stories.end(),
                           [&](const StoryPtr& s) { return EqualsNoCaseUtf8(s->shortName, candidate); });
    };
    // Checked against the stories before this one is appended: "S1" with "s1" present becomes
    // "_S1".
    while (taken(storyId))
        storyId = "_" + storyId;
    story->shortName = storyId;
    // A story moved in from another iteration has its tasks made initial scope.
    if (moving && source.owner != this)
        story->MakeTasksInitialScope();
    // After the copy, the story counts as new for synchronisation whatever the source's status.
    story->MarkNew();
    stories.push_back(story);
    return story;
}

bool Iteration::FindWorkTypeUse(int32_t workType, std::string& iterationName, std::string& storyId,
                                std::string& taskName) const {
    for (const auto& story : stories) {
        for (const auto& task : story->tasks) {
            // With -1, any task is a use, so the first task found is reported.
            if (workType == -1 || task->workType == workType) {
                iterationName = name;
                storyId = story->shortName;
                taskName = task->name;
                return true;
            }
        }
    }
    return false;
}

int CountStories(const std::vector<StoryPtr>& stories, bool changedOnly) {
    if (!changedOnly)
        return static_cast<int>(stories.size());
    return static_cast<int>(std::count_if(stories.begin(), stories.end(), [](const StoryPtr& s) {
        // A story counts as changed if it is not synchronized itself or any of its tasks is not.
        return s->syncStatus != SyncSynchronized ||
               std::any_of(s->tasks.begin(), s->tasks.end(),
                           [](const TaskPtr& t) { return t->syncStatus != SyncSynchronized; });
    }));
}

// ---- Per-day data ----

void Iteration::ResizeDayRecords(int count) {
    for (auto& story : stories) {
        for (auto& task : story->tasks)
            task->ResizeDaysKeepingDone(count);
    }
    passedDays->Resize(count);
}

void Iteration::ConformResourceDays() {
    for (auto& resource : resources->resources) {
        resource->ResizeDays(Resource::kNotTrackedDays, static_cast<int>(notTrackedDay.size()));
        resource->ResizeDays(Resource::kWorkDays, static_cast<int>(workDay.size()));
    }
}

void Iteration::ConformDayData() {
    // Task day records and passed days follow the passed day count; resources follow the calendar
    // lists.
    ResizeDayRecords(GetPassedDayCount());
    ConformResourceDays();
}

// ---- Synchronisation ----

void Iteration::MarkNew() {
    syncStatus = SyncNew;
    // A new or synchronized iteration has no deletions left to report.
    deletedStory.clear();
    for (auto& story : stories)
        story->MarkNew();
}

void Iteration::MarkSynchronized() {
    syncStatus = SyncSynchronized;
    deletedStory.clear();
    for (auto& story : stories)
        story->MarkSynchronized();
}

void Iteration::MarkModified(bool withStories) {
    // The stories are marked too only when withStories is set.
    RaiseToModified(syncStatus);
    if (withStories) {
        for (auto& story : stories)
            story->MarkModified(true);
    }
}

bool Iteration::IsSynchronized() const {
    // Synchronized only when its own status is synchronized and no story or task is changed.
    return syncStatus == SyncSynchronized && CountStories(stories, true) == 0;
}

void Iteration::RegenerateGuids() {
    // Fresh GUIDs for the iteration, its stories and their tasks; sync status and deletedStory
    // stay as they are.
    id = NewGuid();
    for (auto& story : stories) {
        story->id = NewGuid();
        for (auto& task : story->tasks)
            task->id = NewGuid();
    }
}

// ---- Merge ----

void Iteration::MarkStoryPresence(GuidPresenceMap& map, int version) const {
    for (const auto& story : stories)
        MarkGuidPresence(map, story->id, version);
}

void Iteration::BuildStoryPresence(GuidPresenceMap& map, const Iteration& base, const Iteration& other,
                                   const Iteration& local) {
    // Every GUID seen in any version gets an entry. Marking only sets flags, so the order of the
    // three calls makes no difference.
    map.clear();
    other.MarkStoryPresence(map, PresenceOther);
    local.MarkStoryPresence(map, PresenceLocal);
    base.MarkStoryPresence(map, PresenceBase);
}

bool Iteration::ApplyStoryPresence(const Iteration& local, const Iteration& other,
                                   const GuidPresenceMap& map) {
    // Rebuilt from the map: every Delete entry's GUID is listed again.
    deletedStory.clear();
    for (const auto& [guid, presence] : map) {
        StoryPtr source;
        switch (DecidePresence(presence)) {
            // A story present in all three versions needs nothing here.
            case PresenceAction::Keep: continue;
            case PresenceAction::Delete: deletedStory.push_back(guid); continue;
            case PresenceAction::AddOther: source = other.FindStoryByGuid(guid); break;
            case PresenceAction::AddLocal: source = local.FindStoryByGuid(guid); break;
            // Returning on a conflict or on a missing source leaves earlier entries' stories
            // already inserted; entries are visited in GUID byte order.
            case PresenceAction::Conflict: return false;
        }
        if (!source)
            return false;
        // The copy keeps the added story's identity: under a new one, the
        // side that added it would find its own story deleted by the other
        // side at its next merge and lose what it changed in it since.
        InsertStoryCopy(*source, static_cast<int32_t>(stories.size()), false)->TakeIdentityOf(*source);
    }
    return true;
}

}  // namespace km
