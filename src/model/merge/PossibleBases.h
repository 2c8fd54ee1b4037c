#pragma once
// Where the revision that the other version was built on is not known for
// certain (an upload whose reply never came may or may not be on the
// server), the merge runs against every base it may have been built on.
// Where their merges agree, that is the result. Where they disagree on
// whether an object stays, it stays: a deletion that comes back can be
// made again, work that goes cannot. Where they disagree on a value, the
// merge fails, so that the user is asked instead of one history being
// picked silently.

#include <cstddef>
#include <functional>
#include <memory>

namespace km {

class Project;

struct PossibleBases {
    // The merger's own base is one of them (the revision known for certain).
    bool ownBase = true;
    // Further bases, read one at a time when the merge needs them: all of
    // them in memory at once would cost a copy of the project each.
    size_t count = 0;
    // Null when memory ran out.
    std::function<std::unique_ptr<Project>(size_t)> read;

    bool Any() const { return ownBase || count > 0; }
};

// Merges `other` and `local` against every base `possible` names (`ownBase`
// standing for `base`) into `result`. False on a conflict in any of the
// merges, or where two of them disagree on a value; `result` must then not
// be used. Memory running out throws std::bad_alloc.
bool MergeAgainstPossibleBases(const Project& other, const Project& local, const Project& base,
                               const PossibleBases& possible, Project& result);

// Takes into `result`, merged against one base, what `merged`, merged
// against another, keeps and `result` does not; false where the two
// disagree on a value of an object both keep, or on where it stands.
bool CombinePossibleMerges(Project& result, Project& merged);

// A document that goes on from its own upload `stored`, whose reply was
// lost, may hold something otherwise than that upload while its marks say
// it is stored (an Undo, made before the outcome was known, brought back
// what the upload deleted or changed). Marks as new or changed what
// `project` holds otherwise than `stored`, and names as deleted what
// `stored` holds and `project` lacks, so that an upload of the changed
// objects alone sends it.
void MarkChangedAgainst(Project& project, Project& stored);

}  // namespace km
