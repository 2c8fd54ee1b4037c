#pragma once
// One iteration (a sprint in SCRUM): its stories, its calendar, its track
// date, its resources and its per-day counts. The calendar defines the day
// index of every per-day record of the model.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "model/GuidPresenceMap.h"
#include "model/ModelObject.h"
#include "model/PassedDayList.h"
#include "model/ResourceList.h"
#include "model/ScopeKind.h"
#include "model/Story.h"
#include "model/SyncStatus.h"
#include "platform/Guid.h"

namespace km {

class BinaryArchive;
class Project;

using StoryPtr = std::shared_ptr<Story>;

class Iteration : public ModelObject {
public:
    Iteration();
    explicit Iteration(WithoutGuid);
    ~Iteration() override;
    Iteration(const Iteration&) = delete;
    Iteration& operator=(const Iteration&) = delete;

    // Leaves the per-day counts and the resources alone.
    void Reset();
    // The GUID is not copied; callers that need it copy it.
    void CopyFrom(const Iteration& source, bool moving, bool exact);
    // Gives this copy of `source`, its stories and their tasks their GUIDs,
    // position by position.
    void TakeIdentityOf(const Iteration& source);
    std::string GetName() const { return name; }
    Guid GetGuid() const { return id; }
    bool IsXP() const;

    // Stories.
    StoryPtr AddStory(const std::string& storyId);
    StoryPtr AddStoryWithGuid(const Guid& guid);
    StoryPtr FindStoryById(const std::string& storyId) const;
    StoryPtr FindStoryByGuid(const Guid& guid) const;
    void SetStoryOwners();
    // Numbers by position from 0; only stories whose number moves count as modified.
    void RenumberStories();
    bool RemoveStory(const std::string& storyId);
    // By identity: story IDs can repeat after a merge.
    bool RemoveStory(const Story* story);
    void MoveStoryNumber(int32_t from, int32_t to);
    void SortStoriesByNumber();
    StoryPtr InsertStoryCopy(const Story& source, int32_t number, bool moving);
    bool FindWorkTypeUse(int32_t workType, std::string& iterationName, std::string& storyId,
                         std::string& taskName) const;

    // Calendar. Day k (1-based) is workDay[k-1]; day 0 is before the first.
    Date GetStartDate() const;
    Date GetEndDate() const;
    Date GetFirstBudgetDate() const;
    Date GetLastBudgetDate() const;
    int GetPassedDayCount() const;
    Date GetFirstDayAfterTrackDate() const;
    int GetDayIndex(Date date) const;
    int FindWorkDay(Date date) const;
    int GetWorkDayCount() const { return static_cast<int>(workDay.size()); }
    // The date of work day k; false outside 1..N.
    bool GetWorkDayDate(int k, Date& date) const;
    std::u16string FormatWorkDay(int k) const;
    void SetTrackDate(Date date);
    // list is one of workDay, noWorkDay, notTrackedDay.
    void InsertWorkDay(Date date, std::vector<Date>& list);
    void RemoveWorkDay(std::vector<Date>& list, int k);
    void RemoveDaysNotInList(const std::vector<Date>& dates, std::vector<Date>& list);
    void AddDaysFromList(const std::vector<Date>& dates, std::vector<Date>& list);

    // Per-day data.
    void ResizeDayRecords(int count);
    // Sizes every per-day vector to the calendar and the track date; only
    // what changes size is marked. Readers call it after loading.
    void ConformDayData();

    // Synchronisation.
    void MarkNew();
    void MarkSynchronized();
    void MarkModified(bool withStories = false);
    bool IsSynchronized() const;
    void RegenerateGuids();

    static bool Serialize(BinaryArchive& ar, Iteration& iteration, bool snapshotMode, int version,
                          bool changedOnly);

    // Merge, one level below the project's iterations.
    void MarkStoryPresence(GuidPresenceMap& map, int version) const;
    static void BuildStoryPresence(GuidPresenceMap& map, const Iteration& base, const Iteration& other,
                                   const Iteration& local);
    bool ApplyStoryPresence(const Iteration& local, const Iteration& other, const GuidPresenceMap& map);
    // Called on the local version; result already carries this GUID and
    // sits in the result project (ProjectMerge.cpp).
    bool Merge(int32_t number, const Iteration& base, const Iteration& other, Iteration& result) const;

    // Figures, computed on demand (IterationFigures.cpp, IterationTrack.cpp).
    float GetDoneSum(int32_t workType, int day, ScopeKind scope) const;
    float GetEstimateSum(int day, int32_t workType, ScopeKind scope) const;
    // GetDoneSum and GetEstimateSum of days 0..lastDay in one pass, the same
    // values bit for bit (for callers that show every day).
    void GetDaySums(int32_t workType, ScopeKind scope, int lastDay, std::vector<float>& done,
                    std::vector<float>& estimate) const;
    bool HasTaskIssuedBy(Date date) const;
    float GetLoadFactor(int32_t workType) const;
    std::u16string FormatLoadFactor(int32_t workType) const;
    void GetVelocitySeries(int32_t workType, std::vector<float>& out) const;
    std::u16string FormatAverageDailyDone(int32_t workType) const;
    void GetExtrapolatedRemaining(int32_t workType, std::vector<float>& actual,
                                  std::vector<float>& extrapolated) const;
    float GetPredictedDeviation(int32_t workType) const;
    float GetMaxRemaining(int dayCount, int32_t workType, Date startDate) const;
    float GetMaxScope(int32_t workType) const;
    float GetScopeChangeOnDay(int day) const;
    void GetWorkTypesByRemainingShare(std::vector<int32_t>& out) const;
    void GetAssigneeNames(std::vector<std::string>& out) const;
    float GetAssigneeDone(const std::string& assignee) const;
    float GetAssigneeToDo(const std::string& assignee) const;
    float GetAssigneeDoneOnLastDay(const std::string& assignee) const;
    // Done work up to day k, continued past the track date by the projection.
    float GetProjectedDoneSum(int day, int32_t workType) const;
    // The track chart's track upon work left of day k: the projected done
    // work less the scope added since the initial estimate,
    // E(min(k, P)) - I.
    float GetTrackUponWorkLeft(int32_t workType, int day) const;
    // The track upon work left of every work day for the track chart's
    // work type, split at the track date.
    void GetTrackSeries(std::vector<float>& future, std::vector<float>& past) const;
    void GetProjectedDailyDone(int percent, std::vector<float>& out) const;

    Guid id;
    std::string name;
    std::vector<StoryPtr> stories;
    std::unique_ptr<PassedDayList> passedDays;
    Project* owner = nullptr;
    std::unique_ptr<ResourceList> resources;
    std::vector<Date> workDay;
    std::vector<Date> noWorkDay;
    std::vector<Date> notTrackedDay;
    std::vector<Guid> deletedStory;
    int32_t length = -1;
    Date startDate = 0;
    Date trackDate = 0;
    bool isNew = true;
    SyncStatus syncStatus = SyncNew;
    int32_t no = 0;

private:
    // Reset without drawing a GUID.
    void ResetValues();
    bool IsOnServer() const;
    void ConformResourceDays();
};

// With changedOnly, the stories that are not synchronized (own status or a task's).
int CountStories(const std::vector<StoryPtr>& stories, bool changedOnly);

}  // namespace km
