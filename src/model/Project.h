#pragma once
// The root of the model: identity and settings, the iterations, the work
// types and the undo history of one open project.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dates.h"
#include "model/GuidPresenceMap.h"
#include "model/Iteration.h"
#include "model/ModelObject.h"
#include "model/UndoHistory.h"
#include "model/WorkTypeList.h"
#include "platform/Guid.h"

namespace km {

class BinaryArchive;

using IterationPtr = std::shared_ptr<Iteration>;

struct ProjectCopyOptions {
    // The source's undo steps come along (else the copy's stay as they are).
    bool withHistory = true;
    // An iteration to take as it is in place of a copy of the source's
    // iteration i (null: the copy is made). Only for copies that nobody
    // changes: the object is then shared, its owner still the project it
    // came from.
    std::function<IterationPtr(size_t)> taken;
};

enum ProjectType : int32_t {
    ProjectTypeXP = 0,
    ProjectTypeScrum = 1,  // any value other than 0 tracks as SCRUM
};

class Project : public ModelObject {
public:
    static constexpr int32_t kNoPassword = INT32_MIN;
    static constexpr const char* kProductBacklog = "PRODUCT BACKLOG";

    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Leaves isNew, the work types and the undo history alone.
    void Reset();
    void CopyFrom(const Project& source, const ProjectCopyOptions& options = {});
    // What CopyFrom copies, moved out of `source` (left without it) instead:
    // nothing is allocated, so a project taken in cannot stop halfway for
    // want of memory. The objects keep their identity and their state
    // against the storage (a copy marks them changed); both undo histories
    // stay where they are.
    void MoveContentFrom(Project& source) noexcept;
    bool IsXP() const { return type == ProjectTypeXP; }
    static bool IsProductBacklog(const Iteration& iteration);

    // Iterations (names compare byte for byte).
    IterationPtr AddIteration(const std::string& iterationName);
    IterationPtr AddIterationWithGuid(const Guid& guid);
    IterationPtr FindIteration(const std::string& iterationName) const;
    IterationPtr FindIterationByGuid(const Guid& guid) const;
    void SetIterationOwners();
    bool RemoveIteration(const std::string& iterationName);
    // By identity: names can repeat after a merge.
    bool RemoveIteration(const Iteration* iteration);
    void RenumberIterations();
    void MoveIterationNumber(int32_t from, int32_t to);
    void SortIterationsByNumber();
    IterationPtr InsertIterationCopy(const Iteration& source, int32_t number, bool moving);
    int GetIterationCount(bool changedOnly = false) const;
    // Every iteration's per-day vectors sized to its calendar and track
    // date; readers call it after loading.
    void ConformDayData();
    void MarkAllNew();
    void MarkAllSynchronized();
    std::string GetServerDocumentName() const { return serverDocumentName; }

    // The object of an undo path: the project, an iteration, a story or a
    // task; null when a step finds nothing.
    ModelObject* FindObject(const std::string& iterationName, const std::string& storyId, int32_t taskNumber);

    std::u16string GetUnitsName() const;
    std::u16string GetUnitsShortName() const;

    // Totals over the iterations other than the product backlog
    // (GetTotalBudget counts it too).
    float GetTotalDone(int32_t workType) const;       // ProjectTotals.cpp (figures)
    float GetTotalRemaining(int32_t workType) const;  // ProjectTotals.cpp (figures)
    float GetTotalScope(int32_t workType) const;
    double GetTotalBudget() const;
    Date GetStartDate() const;
    Date GetLastTrackedDay() const;
    float GetTotalMaxRemaining(Date startDate, int dayCount) const;  // figures

    // Budget password.
    static int32_t PasswordHash(const std::u16string& text);
    static int32_t LegacyPasswordHash(const std::u16string& text);
    bool HasPassword() const { return passwordHash != kNoPassword; }
    // The password is set and has been given in this run.
    bool IsPasswordGiven() const { return HasPassword() && !password.empty(); }
    // False for a wrong text, and for a text whose hash matches but whose
    // key does not decipher every stored rate.
    bool CheckPassword(const std::u16string& text);
    void RemovePassword();

    // The old binary format (BinaryProjectFormat.cpp). errorCode: 0, 997 an
    // unknown header, 998 a file of a newer version.
    bool Serialize(BinaryArchive& ar, bool snapshotMode, int& errorCode, bool changedOnly = false);
    static bool IsKnownFileHeader(const uint8_t* header36);
    static int GetHeaderVersion(std::string_view headerText);

    // Merge support; called on the result project.
    void MarkIterationPresence(GuidPresenceMap& map, int version) const;
    bool ApplyIterationPresence(const Project& local, const Project& other, const GuidPresenceMap& map);
    // Three-way merge into this freshly reset project (ProjectMerge.cpp);
    // false at the first conflict, leaving this project unusable.
    bool MergeProjects(const Project& other, const Project& local, const Project& base);

    std::string name;
    std::string serverDocumentName;
    std::vector<IterationPtr> iterations;
    bool isNew = true;
    std::vector<std::string> selectedNode;
    std::vector<Guid> deletedIteration;
    int32_t passwordHash = kNoPassword;
    std::u16string binaryHeader;
    std::u16string password;  // never stored in a file
    Guid id;
    int64_t serverTimestamp = 0;
    std::vector<std::string> user;
    std::vector<std::string> email;
    int32_t taskLastActiveIndex = 0;
    int32_t storyLastActiveIndex = 0;
    int32_t iterationLastActiveIndex = 0;
    int32_t projectLastActiveIndex = 0;
    int32_t type = -1;
    int32_t units = -1;
    int32_t estimatedPercent = 50;
    std::unique_ptr<UndoHistory> undoHistory;
    std::unique_ptr<WorkTypeList> workTypes;

private:
    bool AcceptPassword(const std::u16string& text, const std::string& key);
};

}  // namespace km
