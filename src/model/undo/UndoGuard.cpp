/*
 * A test hook that, after a command, checks whether the top undo and redo steps of a project's
 * history still match their objects, and sends a message to an installed report function when one
 * does not. The report lives in a single function-local static shared by every project; an empty
 * function means off, and installing one hands back the previous. Each failing step is reported at
 * most once per process.
 */
#include "model/undo/UndoGuard.h"

#include <cstdint>
#include <set>
#include <utility>

#include "model/ModelObject.h"
#include "model/Project.h"
#include "model/UndoHistory.h"

namespace km {

namespace {

UndoGuardReport& Report() {
    static UndoGuardReport report;
    return report;
}

const char* KindName(int32_t kind) {
    switch (static_cast<SnapshotKind>(kind)) {
        case SnapshotKind::Task: return "task";
        case SnapshotKind::Story: return "story";
        case SnapshotKind::Iteration: return "iteration";
        case SnapshotKind::Project: return "project";
    }
    // Reached only for a value outside the four kinds.
    return "unknown object";
}

// For a task record in iteration 'A', story '7', task 3, page 1 this gives "task in iteration 'A',
// story '7', task 3, page 1"; empty names and a negative task number are left out.
std::string StepName(const UndoRecord& record) {
    std::string name = KindName(record.kind);
    if (!record.iterationName.empty())
        name += " in iteration '" + record.iterationName + "'";
    if (!record.storyId.empty())
        name += ", story '" + record.storyId + "'";
    if (record.taskNumber >= 0)
        name += ", task " + std::to_string(record.taskNumber);
    return name + ", page " + std::to_string(record.pageIndex);
}

// A step is reported once: the test has failed, and every later command
// would find the same step. Its digest's serial names it (copies of a
// history share it).
bool FirstReport(const UndoRecord& record) {
    // Never cleared, not even when a new report is installed.
    static std::set<uint64_t> reported;
    return reported.insert(record.imageMd5.Serial()).second;
}

}  // namespace

UndoGuardReport SetUndoGuardReport(UndoGuardReport report) {
    return std::exchange(Report(), std::move(report));
}

bool UndoGuardIsOn() {
    return static_cast<bool>(Report());
}

void CheckUndoGuard(Project& project, const std::string& command) {
    if (!Report() || !project.undoHistory)
        return;
    UndoHistory& history = *project.undoHistory;
    if (history.HoldsAdditions())
        return;
    for (const bool redo : {false, true}) {
        // TopStepApplies is true for an empty stack, so back() below runs only on a stack holding
        // a step.
        if (history.TopStepApplies(redo, project))
            continue;
        const UndoRecord& record = (redo ? history.redoStack : history.undoStack).back();
        if (!FirstReport(record))
            continue;
        Report()(std::string("After ") + command + ": the top step of the " + (redo ? "redo" : "undo") +
                 " stack (" + StepName(record) +
                 ") no longer matches its object; the model was changed outside an undo step.");
    }
}

}  // namespace km
