/*
 * Holds a project's iterations, owned through shared pointers that point back to it as owner,
 * along with its identity, server state, budget password and display settings. Iterations carry a
 * number separate from list order: adding, removing and copying keep numbers and modification
 * marks current, and SortIterationsByNumber reorders the list. CopyFrom rebuilds every iteration,
 * side by side on several threads for large projects, while MoveContentFrom takes them over. A
 * password is matched by hash, current or legacy, then tried on every resource before being kept.
 * The merge part applies additions and deletions from a GUID presence map.
 */
#include "model/Project.h"

#include <algorithm>
#include <climits>
#include <new>

#include "core/SideBySide.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/NoCaseCompare.h"
#include "model/NumberedList.h"
#include "platform/IdleCores.h"

namespace km {

namespace {

// Threads only pay for themselves on a copy of many tasks; a few leave the
// rest of the machine to whatever runs beside the copy (a save's writing).
size_t CopyThreadsFor(const Project& source) {
    constexpr size_t kTasksPerThread = 5000;
    constexpr size_t kMostThreads = 4;
    size_t tasks = 0;
    for (const auto& iteration : source.iterations) {
        for (const auto& story : iteration->stories)
            tasks += story->tasks.size();
    }
    // Counts every task of every iteration. 12,000 tasks with 8 idle cores give clamp(2, 1, 4) = 2
    // threads, 30,000 tasks give the cap of 4, and one idle core gives 1 because the halved count
    // is raised to 1, so the upper bound always meets std::clamp's need.
    const size_t cores = std::max<size_t>(IdleCores() / 2, 1);
    return std::clamp<size_t>(tasks / kTasksPerThread, 1, std::min(kMostThreads, cores));
}

}  // namespace

Project::Project()
    : undoHistory(std::make_unique<UndoHistory>()), workTypes(std::make_unique<WorkTypeList>()) {
    isNew = true;
    Reset();
}

Project::~Project() {
    // Not Reset(): that draws a fresh GUID, which must not happen while the
    // process is shutting the crypto library down.
    iterations.clear();
}

void Project::Reset() {
    // Leaves isNew, the undo history and the work types untouched.
    name.clear();
    serverDocumentName.clear();
    iterations.clear();
    selectedNode.clear();
    deletedIteration.clear();
    passwordHash = kNoPassword;
    binaryHeader.clear();
    password.clear();
    id = NewGuid();
    serverTimestamp = 0;
    user.clear();
    email.clear();
    taskLastActiveIndex = 0;
    storyLastActiveIndex = 0;
    iterationLastActiveIndex = 0;
    projectLastActiveIndex = 0;
    type = -1;
    units = -1;
    estimatedPercent = 50;
}

namespace {

// The pages last shown, the project's type and its units.
void CopySettings(Project& target, const Project& source) noexcept {
    target.taskLastActiveIndex = source.taskLastActiveIndex;
    target.storyLastActiveIndex = source.storyLastActiveIndex;
    target.iterationLastActiveIndex = source.iterationLastActiveIndex;
    target.projectLastActiveIndex = source.projectLastActiveIndex;
    target.type = source.type;
    target.units = source.units;
}

}  // namespace

void Project::CopyFrom(const Project& source, const ProjectCopyOptions& options) {
    // Reset comes first, so any field not copied below keeps its reset value; the GUID Reset draws
    // is replaced by the source's id further down.
    Reset();
    name = source.name;
    serverDocumentName = source.serverDocumentName;
    // Each iteration's copy only reads its source and builds objects of its
    // own, so a large project's are made side by side.
    iterations.resize(source.iterations.size());
    const auto copyIteration = [&](size_t i) {
        // A taken callback may supply a ready iteration for slot i; a null result falls back to
        // copying.
        if (options.taken) {
            if (IterationPtr taken = options.taken(i)) {
                iterations[i] = std::move(taken);
                return;
            }
        }
        const Iteration& sourceIteration = *source.iterations[i];
        // The copy keeps the source's identity: none is drawn to be overwritten.
        auto iteration = std::make_shared<Iteration>(WithoutGuid{});
        iteration->CopyFrom(sourceIteration, false, true);
        iteration->id = sourceIteration.id;
        iteration->owner = this;
        iteration->MarkModified();
        iterations[i] = std::move(iteration);
    };
    try {
        RunSideBySide(iterations.size(), CopyThreadsFor(source), copyIteration);
    } catch (const std::bad_alloc&) {
        // What was copied stays a project of whole iterations.
        std::erase(iterations, nullptr);
        throw;
    }
    isNew = source.isNew;
    selectedNode = source.selectedNode;
    deletedIteration = source.deletedIteration;
    passwordHash = source.passwordHash;
    binaryHeader = source.binaryHeader;
    password = source.password;
    id = source.id;
    serverTimestamp = source.serverTimestamp;
    user = source.user;
    email = source.email;
    CopySettings(*this, source);
    // The history is copied only on request; otherwise this project keeps its own.
    if (options.withHistory)
        undoHistory->CopyFrom(*source.undoHistory);
    workTypes->types = source.workTypes->types;
}

void Project::MoveContentFrom(Project& source) noexcept {
    name = std::move(source.name);
    serverDocumentName = std::move(source.serverDocumentName);
    iterations = std::move(source.iterations);
    // Cleared explicitly, since a moved-from vector is only guaranteed valid, not empty.
    source.iterations.clear();
    // The taken iterations must point back to this project.
    for (auto& iteration : iterations)
        iteration->owner = this;
    // The undo history is not moved, and the source's moved fields are left valid but unspecified.
    isNew = source.isNew;
    selectedNode = std::move(source.selectedNode);
    deletedIteration = std::move(source.deletedIteration);
    passwordHash = source.passwordHash;
    binaryHeader = std::move(source.binaryHeader);
    password = std::move(source.password);
    id = source.id;
    serverTimestamp = source.serverTimestamp;
    user = std::move(source.user);
    email = std::move(source.email);
    CopySettings(*this, source);
    estimatedPercent = source.estimatedPercent;
    workTypes->types = std::move(source.workTypes->types);
}

bool Project::IsProductBacklog(const Iteration& iteration) {
    // Recognised by name alone.
    return iteration.name == kProductBacklog;
}

// ---- Iterations ----

IterationPtr Project::AddIteration(const std::string& iterationName) {
    auto iteration = std::make_shared<Iteration>();
    iteration->owner = this;
    iteration->MarkModified();
    iteration->name = iterationName;
    // Numbers follow the list length, so appended iterations get 0, 1, 2 and so on.
    iteration->no = static_cast<int32_t>(iterations.size());
    iterations.push_back(iteration);
    return iteration;
}

IterationPtr Project::AddIterationWithGuid(const Guid& guid) {
    // Unlike AddIteration, it sets neither name nor number; the given guid becomes its identity.
    auto iteration = std::make_shared<Iteration>(WithoutGuid{});
    iteration->owner = this;
    iteration->MarkModified();
    iteration->id = guid;
    iterations.push_back(iteration);
    return iteration;
}

IterationPtr Project::FindIteration(const std::string& iterationName) const {
    for (const auto& iteration : iterations) {
        // Exact, case-sensitive match; the first of several equal names is returned.
        if (iteration->name == iterationName)
            return iteration;
    }
    return nullptr;
}

IterationPtr Project::FindIterationByGuid(const Guid& guid) const {
    for (const auto& iteration : iterations) {
        if (iteration->id == guid)
            return iteration;
    }
    return nullptr;
}

void Project::SetIterationOwners() {
    for (auto& iteration : iterations) {
        iteration->owner = this;
        iteration->MarkModified();
    }
}

bool Project::RemoveIteration(const std::string& iterationName) {
    IterationPtr iteration = FindIteration(iterationName);
    return iteration && RemoveIteration(iteration.get());
}

bool Project::RemoveIteration(const Iteration* iteration) {
    auto it = std::find_if(iterations.begin(), iterations.end(),
                           [iteration](const IterationPtr& i) { return i.get() == iteration; });
    if (it == iterations.end())
        return false;
    // A GUID is kept for deletion only once the project has a server timestamp.
    if (serverTimestamp != 0)
        deletedIteration.push_back((*it)->id);
    iterations.erase(it);
    // Numbers then follow list order, from 0 to count − 1.
    RenumberIterations();
    return true;
}

void Project::RenumberIterations() {
    for (size_t i = 0; i < iterations.size(); ++i) {
        iterations[i]->no = static_cast<int32_t>(i);
        iterations[i]->MarkModified();
    }
}

void Project::MoveIterationNumber(int32_t from, int32_t to) {
    MoveNumber(iterations, from, to);
}

void Project::SortIterationsByNumber() {
    SortByNumber(iterations);
}

IterationPtr Project::InsertIterationCopy(const Iteration& source, int32_t number, bool moving) {
    // Numbers at or above number move up by one to free it, but the new iteration is appended at
    // the list's end, so list order matches the numbers only after SortIterationsByNumber.
    OpenNumber(iterations, number);
    auto iteration = std::make_shared<Iteration>();
    iteration->CopyFrom(source, moving, false);
    iteration->no = number;
    iteration->MarkNew();
    iteration->owner = this;
    if (moving && source.owner != this) {
        // Copied from another project: the name must be unique here too.
        const auto taken = [this](const std::string& candidate) {
            return std::any_of(iterations.begin(), iterations.end(),
                               [&](const IterationPtr& i) { return EqualsNoCaseUtf8(i->name, candidate); });
        };
        // The new iteration is not in the list yet, so it cannot match itself. Underscores are
        // prefixed until no name matches case-insensitively, e.g. Sprint becomes _Sprint or
        // __Sprint.
        while (taken(iteration->name))
            iteration->name = "_" + iteration->name;
    }
    iterations.push_back(iteration);
    return iteration;
}

int Project::GetIterationCount(bool changedOnly) const {
    if (!changedOnly)
        return static_cast<int>(iterations.size());
    // Counts iterations not marked synchronized.
    return static_cast<int>(std::count_if(iterations.begin(), iterations.end(),
                                          [](const IterationPtr& i) { return !i->IsSynchronized(); }));
}

void Project::ConformDayData() {
    for (auto& iteration : iterations)
        iteration->ConformDayData();
}

void Project::MarkAllNew() {
    // Both markings also empty the deleted-iteration list.
    deletedIteration.clear();
    for (auto& iteration : iterations)
        iteration->MarkNew();
}

void Project::MarkAllSynchronized() {
    deletedIteration.clear();
    for (auto& iteration : iterations)
        iteration->MarkSynchronized();
}

ModelObject* Project::FindObject(const std::string& iterationName, const std::string& storyId,
                                 int32_t taskNumber) {
    // An empty or -1 key stops the descent at the level reached: no iteration name gives the
    // project, no story ID the iteration, and task number -1 the story. Any failed lookup gives
    // nullptr.
    if (iterationName.empty())
        return this;
    IterationPtr iteration = FindIteration(iterationName);
    if (!iteration)
        return nullptr;
    if (storyId.empty())
        return iteration.get();
    StoryPtr story = iteration->FindStoryById(storyId);
    if (!story)
        return nullptr;
    if (taskNumber == -1)
        return story.get();
    return story->FindTaskByNumber(taskNumber).get();
}

// ---- Units ----

namespace {

struct UnitNames {
    const char* longName;
    const char* shortName;
};

// Indexed by units; the -1 set by Reset, or any index outside the six entries, yields an empty
// name.
constexpr UnitNames kUnits[] = {
    {"Ideal Hours", "id.h."}, {"Hours", "hours"}, {"Func. Points", "func.p."},
    {"Days", "days"},         {"Units", "units"}, {"Story Points", "st.p."},
};

const UnitNames* FindUnits(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(kUnits)))
        return nullptr;
    return &kUnits[index];
}

}  // namespace

std::u16string Project::GetUnitsName() const {
    const UnitNames* names = FindUnits(units);
    return names ? Translator::Translate("Common", names->longName) : std::u16string();
}

std::u16string Project::GetUnitsShortName() const {
    const UnitNames* names = FindUnits(units);
    return names ? Translator::Translate("Common", names->shortName) : std::u16string();
}

// ---- Totals that need no iteration figures ----

float Project::GetTotalScope(int32_t workType) const {
    // Skips the product backlog and change tasks, and sums the estimation of the remaining tasks
    // of workType.
    float sum = 0.0f;
    for (const auto& iteration : iterations) {
        if (IsProductBacklog(*iteration))
            continue;
        for (const auto& story : iteration->stories) {
            for (const auto& task : story->tasks) {
                if (!task->change && task->MatchesWorkType(workType))
                    sum += task->estimation;
            }
        }
    }
    return sum;
}

double Project::GetTotalBudget() const {
    double sum = 0.0;
    // Unlike the scope total, this sum includes the product backlog.
    for (const auto& iteration : iterations)
        sum += iteration->resources->GetBudget(Resource::kWorkDays, iteration->GetWorkDayCount());
    return sum;
}

Date Project::GetStartDate() const {
    Date start = INT32_MAX;
    for (const auto& iteration : iterations) {
        // front() is the earliest work day because the lists are kept in day order; INT32_MAX
        // remains when no iteration has one.
        if (!IsProductBacklog(*iteration) && !iteration->workDay.empty())
            start = std::min(start, iteration->workDay.front());
    }
    return start;
}

Date Project::GetLastTrackedDay() const {
    Date last = INT32_MIN;
    for (const auto& iteration : iterations) {
        if (IsProductBacklog(*iteration) || iteration->workDay.empty())
            continue;
        const int passed = iteration->GetPassedDayCount();
        // Each iteration's last passed work day, or its first work day while none has passed.
        last = std::max(last, iteration->workDay[passed > 0 ? passed - 1 : 0]);
    }
    return last;
}

// ---- Budget password ----

namespace {

constexpr uint32_t kHashSeed = 0x5A17C3E9u;
// The code-page form of a Latin-1 text has the same unit values as its
// UTF-16 form, so the older hash needs its own seed to tell them apart.
constexpr uint32_t kLegacyHashSeed = 0x3C6EF372u;

uint32_t Rotl(uint32_t value, unsigned shift) {
    shift &= 31u;
    // A zero shift returns the value unchanged, because shifting a 32-bit value right by 32 is
    // undefined.
    return shift == 0 ? value : (value << shift) | (value >> (32u - shift));
}

// Seed plus one term per unit, from its position and its value; the
// no-password marker is never produced.
template <typename Units>
int32_t HashUnits(const Units& units, uint32_t seed) {
    uint32_t hash = seed;
    for (size_t i = 0; i < units.size(); ++i) {
        // Each unit is widened as an unsigned value: 0 to 0xFFFF for UTF-16 and 0 to 255 for the
        // byte form.
        const uint32_t unit = static_cast<uint32_t>(units[i]);
        const uint32_t position = static_cast<uint32_t>(i) + 1u;
        hash += Rotl((unit + 0x9E37u) * 0x85EBCA6Bu, position) ^ (position * 0xC2B2AE35u);
    }
    if (hash == 0x80000000u)
        hash ^= 1u;
    return static_cast<int32_t>(hash);
}

}  // namespace

int32_t Project::PasswordHash(const std::u16string& text) {
    return HashUnits(text, kHashSeed);
}

int32_t Project::LegacyPasswordHash(const std::u16string& text) {
    std::string bytes = Utf8ToAnsi(WideToUtf8(text));
    // Bytes go through unsigned char so that code-page bytes from 0x80 up are not sign-extended
    // before hashing.
    std::basic_string<unsigned char> units(bytes.begin(), bytes.end());
    return HashUnits(units, kLegacyHashSeed);
}

bool Project::CheckPassword(const std::u16string& text) {
    // Without a stored hash every text is accepted. The current UTF-16 hash is tried first, then
    // the legacy code-page hash, and whichever matches also picks the key bytes: UTF-8 or
    // code-page.
    if (!HasPassword())
        return true;
    if (PasswordHash(text) == passwordHash)
        return AcceptPassword(text, WideToUtf8(text));
    if (LegacyPasswordHash(text) == passwordHash)
        return AcceptPassword(text, Utf8ToAnsi(WideToUtf8(text)));
    return false;
}

bool Project::AcceptPassword(const std::u16string& text, const std::string& key) {
    // A 32-bit hash can match another text; such a text must not decipher
    // the rates into garbage, so every rate is tried before any is touched.
    for (const auto& iteration : iterations) {
        for (const auto& resource : iteration->resources->resources) {
            if (!resource->DecryptsWith(key))
                return false;
        }
    }
    // Reached only after every resource passed DecryptsWith, so a key that fails anywhere changes
    // nothing.
    password = text;
    for (auto& iteration : iterations) {
        for (auto& resource : iteration->resources->resources)
            resource->ApplyPassword(key);
    }
    return true;
}

void Project::RemovePassword() {
    passwordHash = kNoPassword;
    password.clear();
    for (auto& iteration : iterations)
        iteration->resources->DropEncryptedRates();
}

// ---- Merge ----

void Project::MarkIterationPresence(GuidPresenceMap& map, int version) const {
    for (const auto& iteration : iterations)
        MarkGuidPresence(map, iteration->id, version);
}

bool Project::ApplyIterationPresence(const Project& local, const Project& other, const GuidPresenceMap& map) {
    // deletedIteration is rebuilt from the map alone. A conflict, or an added GUID that the named
    // side lacks, returns false at once and leaves earlier additions in place.
    deletedIteration.clear();
    for (const auto& [guid, presence] : map) {
        IterationPtr source;
        switch (DecidePresence(presence)) {
            case PresenceAction::Keep: continue;
            case PresenceAction::Delete: deletedIteration.push_back(guid); continue;
            case PresenceAction::AddOther: source = other.FindIterationByGuid(guid); break;
            case PresenceAction::AddLocal: source = local.FindIterationByGuid(guid); break;
            case PresenceAction::Conflict: return false;
        }
        if (!source)
            return false;
        // The copy keeps the identities of the added iteration, its stories
        // and tasks, so that the side that added them still finds them at
        // its next merge.
        InsertIterationCopy(*source, static_cast<int32_t>(iterations.size()), false)->TakeIdentityOf(*source);
    }
    return true;
}

}  // namespace km
