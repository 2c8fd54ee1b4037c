/*
 * Judges what a save or a watcher's merge left on the server. It reduces projects to Shapes:
 * iterations, stories and tasks keyed by GUID, each with its kind, parent, name and a text of the
 * values a user sets, plus each parent's ordered children. MergeOracle builds every shape it needs
 * once, in its constructor: the true base, the server's copy, the window's project, the three-way
 * merge against the true base and the merge against each candidate base. Its queries only read
 * those stored shapes. BasesLeft works separately, on whole projects, to narrow which uploads the
 * server's copy could have been built on.
 */
#include "SaveHistoryOracle.h"

#include <algorithm>
#include <iomanip>
#include <set>
#include <sstream>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km::test {

namespace {

// The returned pointers borrow from `list`'s shared_ptrs, so `list` must outlive them. The sort is
// stable, so items with equal `no` keep their list order.
template <typename T>
std::vector<T*> ByNumber(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<T*> sorted;
    for (const auto& item : list)
        sorted.push_back(item.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->no < b->no; });
    return sorted;
}

// Gathers the ids of all three levels into one set, so an id held twice counts once.
std::set<Guid> ObjectsOf(const Project& project) {
    std::set<Guid> ids;
    for (const auto& iteration : project.iterations) {
        ids.insert(iteration->id);
        for (const auto& story : iteration->stories) {
            ids.insert(story->id);
            for (const auto& task : story->tasks)
                ids.insert(task->id);
        }
    }
    return ids;
}

// The values a user sets on each kind of object, in words. A story's short
// name is left out: a merge makes it unique as it inserts a story.
std::string ValuesOf(const Task& task) {
    // setprecision(9) prints up to nine significant digits, so two estimates that differ only
    // beyond that compare as equal text.
    std::ostringstream out;
    out << std::setprecision(9) << "estimate " << task.estimation << ", work type " << task.workType
        << ", change " << task.change << " " << task.changeDate << ", start day " << task.startDay
        << ", description '" << task.description << "', assigned to '";
    // Each assignee is closed by "' '", so a list "a", "b" reads "assigned to 'a' 'b' '', days",
    // and an empty list reads "assigned to '', days".
    for (const std::string& who : task.assignedTo)
        out << who << "' '";
    out << "', days";
    // Days are written in their stored order, so the same records in another order count as a
    // different value.
    for (const TaskDayRecord& day : task.days)
        out << " " << day.done << "/" << day.doneDuringDay << "/" << day.todo;
    return out.str();
}

std::string ValuesOf(const Story& story) {
    // The rich text is written both as its size and as raw bytes, so a change in length shows even
    // where the bytes do not print.
    return "priority " + std::to_string(story.priority) + ", description '" + story.description +
           "', rich text of " + std::to_string(story.rtf.size()) + " bytes '" +
           std::string(story.rtf.begin(), story.rtf.end()) + "'";
}

std::string ValuesOf(const Iteration& iteration) {
    return "length " + std::to_string(iteration.length) + ", " + std::to_string(iteration.workDay.size()) +
           " work days";
}

// Any kind but 'I' or 'S' reads as a task, including the default ' '.
std::string KindName(char kind) {
    switch (kind) {
        case 'I': return "iteration";
        case 'S': return "story";
        default: return "task";
    }
}

// How one object differs from another of the same identity; empty when
// it does not.
std::string ObjectDifference(const Shape& actual, const Shape& expected, const Guid& id) {
    // at() throws where either shape lacks the id, so each caller checks Has first. Only the first
    // difference is told: name, then values, then parent.
    const Shape::Object& a = actual.objects.at(id);
    const Shape::Object& e = expected.objects.at(id);
    if (a.name != e.name)
        return expected.Describe(id) + " is named '" + a.name + "'";
    if (a.values != e.values)
        return expected.Describe(id) + " holds " + a.values + ", not " + e.values;
    if (a.parent != e.parent)
        return expected.Describe(id) + " lies under " + actual.Describe(a.parent) + ", not under " +
               expected.Describe(e.parent);
    return {};
}

}  // namespace

std::string Shape::Describe(const Guid& id) const {
    // The nil GUID stands for the project, as the parent of every iteration.
    if (id == Guid{})
        return "the project '" + name + "'";
    const auto found = objects.find(id);
    if (found == objects.end())
        return "an object it does not hold";
    return KindName(found->second.kind) + " '" + found->second.name + "'";
}

Shape ShapeOf(const Project& project) {
    Shape shape;
    shape.name = project.name;
    // emplace keeps the first object of an id and records any repeat in `twice`. The repeat is
    // still appended to its parent's children, so that list can name it twice.
    const auto add = [&](const Guid& id, Shape::Object object) {
        if (!shape.objects.emplace(id, object).second)
            shape.twice.push_back(id);
        shape.children[object.parent].push_back(id);
    };
    // Walking by `no` at each level makes each children list follow the number order that
    // OrderDeviation compares.
    for (const Iteration* iteration : ByNumber(project.iterations)) {
        add(iteration->id, {'I', Guid{}, iteration->name, ValuesOf(*iteration)});
        for (const Story* story : ByNumber(iteration->stories)) {
            add(story->id, {'S', iteration->id, story->name, ValuesOf(*story)});
            for (const Task* task : ByNumber(story->tasks))
                add(task->id, {'T', story->id, task->name, ValuesOf(*task)});
        }
    }
    return shape;
}

// Only the first difference is returned: repeats, then the project's name, then a missing or
// differing object in GUID order, then an extra object. The children's order is never compared.
std::string ShapeDifference(const Shape& actual, const Shape& expected) {
    if (!actual.twice.empty())
        return "it holds " + actual.Describe(actual.twice.front()) + " more than once";
    if (actual.name != expected.name)
        return "the project is named '" + actual.name + "', not '" + expected.name + "'";
    for (const auto& [id, object] : expected.objects) {
        if (!actual.Has(id))
            return "it misses " + expected.Describe(id);
        if (std::string difference = ObjectDifference(actual, expected, id); !difference.empty())
            return difference;
    }
    for (const auto& [id, object] : actual.objects) {
        if (!expected.Has(id))
            return "it holds " + actual.Describe(id) + " besides";
    }
    return {};
}

// MergeProjects takes other, local and base in that order, not in this function's parameter order.
// Its false return means a conflict and yields null.
std::unique_ptr<Project> MergedAgainst(const Project& base, const Project& other, const Project& local) {
    auto result = std::make_unique<Project>();
    result->Reset();
    if (!result->MergeProjects(other, local, base))
        return nullptr;
    // As the model keeps every merge result.
    NormaliseDayRecords(*result, true);
    return result;
}

std::vector<size_t> BasesLeft(const std::vector<const Project*>& bases,
                              const std::vector<std::vector<Guid>>& namedBy, const std::set<Guid>& knewBefore,
                              const Project& serverCopy, const std::vector<Guid>& deletedNamed) {
    // An object that an upload was the first to send shows, held by the
    // copy, that upload; named deleted by the copy, the first upload that
    // sent or named it, and none where the window knew it before them (the
    // window names an object it deletes before it was ever sent, an undo
    // brings it back, and the older form's copy keeps a name).
    const std::set<Guid> holds = ObjectsOf(serverCopy);
    const std::set<Guid> names(deletedNamed.begin(), deletedNamed.end());
    std::set<Guid> sentBefore;
    std::map<Guid, size_t> firstKnown;
    size_t from = 0;
    // Index 0 is the last revision known for certain: it gives no evidence, but its objects still
    // enter sentBefore. `from` only grows, so the latest evidence wins.
    for (size_t k = 0; k < bases.size(); ++k) {
        const std::set<Guid> sent = ObjectsOf(*bases[k]);
        if (k > 0) {
            // emplace keeps the earliest index at which an id was sent or named. For example, X
            // named deleted by upload 1 and first sent by upload 2 keeps 1.
            for (const Guid& id : sent)
                firstKnown.emplace(id, k);
            for (const Guid& id : namedBy[k])
                firstKnown.emplace(id, k);
            for (const Guid& id : sent) {
                if (sentBefore.contains(id))
                    continue;
                // With bases [B0, U1, U2], an X first sent by U2 and held by the copy sets from to
                // 2. If the copy does not hold X but names it deleted, and U1 named it first, from
                // becomes 1.
                if (holds.contains(id))
                    from = std::max(from, k);
                else if (names.contains(id) && !knewBefore.contains(id))
                    from = std::max(from, firstKnown.at(id));
            }
        }
        sentBefore.insert(sent.begin(), sent.end());
    }
    // An upload that lacks an object which existed before it (in the
    // revision known or sent by an earlier upload) and which the copy holds
    // was not built on: nobody else has that object's GUID.
    const std::set<Guid> held = ObjectsOf(serverCopy);
    std::set<Guid> before;
    std::vector<size_t> left;
    for (size_t k = 0; k < bases.size(); ++k) {
        const std::set<Guid> sent = ObjectsOf(*bases[k]);
        // `before` holds every object of the earlier bases. If B0 sent Y, the copy holds Y and U1
        // lacks Y, then U1 is dropped, while a U2 that has Y can stay.
        const bool lacksHeld = k > 0 && std::any_of(before.begin(), before.end(), [&](const Guid& id) {
                                   return held.contains(id) && !sent.contains(id);
                               });
        if (k >= from && !lacksHeld)
            left.push_back(k);
        before.insert(sent.begin(), sent.end());
    }
    return left;
}

// A null merged shape records a conflict. Candidates keep the given order, which SilentPickFails
// reads as oldest first.
MergeOracle::MergeOracle(PossibleBase trueBase, const std::vector<PossibleBase>& possible,
                         const Project& other, const Project& local)
    : trueLabel_(std::move(trueBase.label)),
      trueBase_(ShapeOf(*trueBase.project)),
      other_(ShapeOf(other)),
      local_(ShapeOf(local)) {
    if (const std::unique_ptr<Project> merged = MergedAgainst(*trueBase.project, other, local))
        trueMerge_ = std::make_unique<Shape>(ShapeOf(*merged));
    for (const PossibleBase& base : possible) {
        Candidate candidate{base.label, ShapeOf(*base.project), nullptr};
        if (const std::unique_ptr<Project> merged = MergedAgainst(*base.project, other, local))
            candidate.merged = std::make_unique<Shape>(ShapeOf(*merged));
        candidates_.push_back(std::move(candidate));
    }
}

// Compares candidate bases by identities and values only, since ShapeDifference ignores order.
bool MergeOracle::TrueBaseIsPossible() const {
    return std::any_of(candidates_.begin(), candidates_.end(),
                       [&](const Candidate& c) { return ShapeDifference(c.base, trueBase_).empty(); });
}

// Reasons are checked in order: the true merge conflicts, any candidate's merge conflicts, then
// two candidates' merges differ on the project's name, on an object both hold, or on their
// repeats. An object only one of them holds is no reason.
std::string MergeOracle::WhyAQuestionMayCome() const {
    if (!trueMerge_)
        return "the true merge against " + trueLabel_ + " conflicts";
    for (const Candidate& c : candidates_) {
        if (!c.merged)
            return "the merge against " + c.label + " conflicts";
    }
    for (size_t i = 0; i < candidates_.size(); ++i) {
        for (size_t j = i + 1; j < candidates_.size(); ++j) {
            // Both shapes exist here, because the loop above returned on any conflicting
            // candidate.
            const Shape& a = *candidates_[i].merged;
            const Shape& b = *candidates_[j].merged;
            const std::string against =
                "the merges against " + candidates_[i].label + " and " + candidates_[j].label + " differ on ";
            if (a.name != b.name)
                return against + "the project's name";
            for (const auto& [id, object] : a.objects) {
                if (b.Has(id) && !ObjectDifference(a, b, id).empty())
                    return against + a.Describe(id);
            }
            if (a.twice != b.twice)
                return against + "what they hold twice";
        }
    }
    return {};
}

// Labels are joined by "; ", each noted where its merge conflicts or holds an object twice.
std::string MergeOracle::BasesText() const {
    std::string text;
    for (const Candidate& c : candidates_)
        text +=
            (text.empty() ? "" : "; ") + c.label +
            (!c.merged ? " (its merge conflicts)"
             : c.merged->twice.empty()
                 ? ""
                 : " (its merge holds " + c.merged->Describe(c.merged->twice.front()) + " more than once)");
    return text;
}

// With no candidates nothing was picked, so nothing fails. When the pick's merge conflicts,
// WhyAQuestionMayCome is already non-empty, so the result turns on whether the true merge
// succeeded.
bool MergeOracle::SilentPickFails(bool newest) const {
    if (candidates_.empty())
        return false;
    const Candidate& pick = newest ? candidates_.back() : candidates_.front();
    if (!pick.merged)
        return !WhyAQuestionMayCome().empty() && trueMerge_;
    return !Deviation(*pick.merged).empty();
}

// Pairs in which either merge conflicts are skipped. Parents are not compared here, unlike in
// WhyAQuestionMayCome.
bool MergeOracle::BasesDisagreeOnAValue(bool namesToo) const {
    for (size_t i = 0; i < candidates_.size(); ++i) {
        for (size_t j = i + 1; j < candidates_.size(); ++j) {
            const Shape* a = candidates_[i].merged.get();
            const Shape* b = candidates_[j].merged.get();
            if (!a || !b)
                continue;
            if (namesToo && a->name != b->name)
                return true;
            for (const auto& [id, object] : a->objects) {
                if (b->Has(id) && ((namesToo && object.name != b->objects.at(id).name) ||
                                   object.values != b->objects.at(id).values))
                    return true;
            }
        }
    }
    return false;
}

// True only when at least one candidate base holds the id and another lacks it, so with no
// candidates it is false.
bool MergeOracle::BasesDisagreeOn(const Guid& id) const {
    bool held = false;
    bool missing = false;
    for (const Candidate& c : candidates_)
        (c.base.Has(id) ? held : missing) = true;
    return held && missing;
}

// Called for an object that the merge keeps and the true merge lacks. It is allowed only where the
// bases disagree on its topmost such ancestor and one side holds it exactly as merged.
std::string MergeOracle::KeptObjectDeviation(const Shape& merged, const Guid& id) const {
    const std::string what = "it holds " + merged.Describe(id);
    // Kept with the topmost object that the true merge deletes: a side's
    // object that stays comes with everything below it on that side.
    Guid top = id;
    for (Guid up = merged.objects.at(id).parent; merged.Has(up) && !trueMerge_->Has(up);
         up = merged.objects.at(up).parent)
        top = up;
    // The window's own project is checked before the server's copy, so an object both hold is
    // judged against the window's.
    const Shape* side = local_.Has(top) ? &local_ : other_.Has(top) ? &other_ : nullptr;
    if (!side)
        return what + ", which neither its own project nor the server's copy holds";
    if (!BasesDisagreeOn(top))
        return what + ", which the true merge against " + trueLabel_ +
               " deletes, though every base the window could not tell apart agrees on " +
               (top == id ? "it" : merged.Describe(top));
    if (!side->Has(id) || merged.objects.at(id) != side->objects.at(id))
        return what + " otherwise than " + (side == &local_ ? "its own project" : "the server's copy") +
               " holds it";
    return {};
}

// Each parent of the true merge is visited, and both child lists are cut down to the common
// objects. For example, a true order [A, N, B] against a merged [B, A], with N added, gives [A, B]
// against [B, A], which is a deviation. Parents found only in `merged` are never checked.
std::string MergeOracle::OrderDeviation(const Shape& merged) const {
    // Objects that the true base, the server's copy and the window's
    // project all hold keep the window's order; where the merge puts an
    // added object is its own affair.
    const auto common = [&](const Guid& id) {
        return merged.Has(id) && trueBase_.Has(id) && other_.Has(id) && local_.Has(id);
    };
    for (const auto& [parent, expected] : trueMerge_->children) {
        std::vector<Guid> want;
        std::copy_if(expected.begin(), expected.end(), std::back_inserter(want), common);
        std::vector<Guid> got;
        if (const auto found = merged.children.find(parent); found != merged.children.end())
            std::copy_if(found->second.begin(), found->second.end(), std::back_inserter(got), common);
        if (got != want)
            return "the children of " + trueMerge_->Describe(parent) + " are in another order";
    }
    return {};
}

// Checks run in order: a true conflict, repeats on either side, the project's name, each object
// the true merge keeps, objects kept beyond it, and finally order. Only the first finding is
// returned.
std::string MergeOracle::Deviation(const Shape& merged) const {
    const std::string truth = " (the true merge against " + trueLabel_ + ")";
    if (!trueMerge_)
        return "it merged without a question" + truth + " although that merge conflicts";
    const Shape& expected = *trueMerge_;
    if (!merged.twice.empty())
        return "it holds " + merged.Describe(merged.twice.front()) + " more than once" + truth;
    // A repeat inside the true merge is reported too, since the judgement cannot rest on such a
    // shape.
    if (!expected.twice.empty())
        return "the true merge holds " + expected.Describe(expected.twice.front()) + " more than once" +
               truth;
    if (merged.name != expected.name)
        return "the project is named '" + merged.name + "', not '" + expected.name + "'" + truth;
    for (const auto& [id, object] : expected.objects) {
        if (!merged.Has(id))
            return "it misses " + expected.Describe(id) + ", which the true merge keeps" + truth;
        if (std::string difference = ObjectDifference(merged, expected, id); !difference.empty())
            return difference + truth;
    }
    for (const auto& [id, object] : merged.objects) {
        // An extra object passes where KeptObjectDeviation finds no fault, that is where the bases
        // disagree on whether it stays.
        if (!expected.Has(id)) {
            if (std::string kept = KeptObjectDeviation(merged, id); !kept.empty())
                return kept;
        }
    }
    return OrderDeviation(merged);
}

}  // namespace km::test
