#pragma once
// What a save or a watcher's merge of a shared server document may leave,
// judged against the true history that the test service kept. The window
// cannot always know which revision a colleague built on: the last one it
// knew for certain, or an upload of its own whose outcome it never learned.
// Where those bases agree, its merge must be the three-way merge against
// the true base; where they disagree on whether an object stays, the
// object may stay (nothing is deleted on a guess); where they disagree on
// a value someone set, it may ask. Projects are compared by structure,
// identities and every value a merge carries.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Guid.h"

namespace km {
class Project;
}

namespace km::test {

// A project's iterations, stories and tasks by identity, each with its
// parent, name and the values a user sets, and each parent's children in
// their order (the project's under the nil GUID). What the program derives
// as it writes (an iteration's start date) is left out: nobody set it.
struct Shape {
    struct Object {
        char kind = ' ';  // 'I', 'S' or 'T'
        Guid parent;
        std::string name;
        std::string values;  // in words, for a readable failure
        bool operator==(const Object&) const = default;
    };
    std::string name;
    std::map<Guid, Object> objects;
    std::map<Guid, std::vector<Guid>> children;
    // Objects held more than once (a fault wherever it shows).
    std::vector<Guid> twice;

    bool Has(const Guid& id) const { return objects.contains(id); }
    // "story 'Story 3'"; the project for the nil GUID.
    std::string Describe(const Guid& id) const;
};

Shape ShapeOf(const Project& project);

// How `actual` differs from `expected` (order aside), in words; empty
// when it does not.
std::string ShapeDifference(const Shape& actual, const Shape& expected);

// The three-way merge as the window's merger makes it; null on a conflict.
std::unique_ptr<Project> MergedAgainst(const Project& base, const Project& other, const Project& local);

// Of the bases the window cannot tell apart by what the server's copy
// holds: `bases` are the last revision it knew for certain followed by each
// upload since whose outcome it never learned, oldest first, `namedBy`
// what each names deleted, and `knewBefore` every object the window knew
// before those uploads. An object that one upload was the first to send,
// held by the copy, shows that the copy was built on that upload or a later
// one; named among the copy's deleted objects, on the first upload that
// sent or named it or a later one, unless the window knew it before. An
// upload that lacks an object which existed before it and which the
// copy holds is ruled out too: the indices of the bases that remain.
std::vector<size_t> BasesLeft(const std::vector<const Project*>& bases,
                              const std::vector<std::vector<Guid>>& namedBy, const std::set<Guid>& knewBefore,
                              const Project& serverCopy, const std::vector<Guid>& deletedNamed);

struct PossibleBase {
    std::string label;
    const Project* project = nullptr;
};

class MergeOracle {
public:
    MergeOracle(PossibleBase trueBase, const std::vector<PossibleBase>& possible, const Project& other,
                const Project& local);

    bool TrueMergeConflicts() const { return !trueMerge_; }
    const Shape& Local() const { return local_; }
    // Whether the true base is one of the bases the window cannot tell
    // apart: if not, the judgement itself is wrong.
    bool TrueBaseIsPossible() const;
    // Why a merge question may come; empty where it may not.
    std::string WhyAQuestionMayCome() const;
    // Whether the merges against two of the bases left differ on a value
    // of an object both keep (or, `namesToo` false, on a value other than
    // a name): a silent pick of either is then wrong.
    bool BasesDisagreeOnAValue(bool namesToo = true) const;
    // Whether a window that merged silently against the oldest (or the
    // newest) base left would fail the judgement: what the run can see.
    bool SilentPickFails(bool newest) const;
    // What is wrong with a project the window merged without a question;
    // empty when nothing is.
    std::string Deviation(const Shape& merged) const;
    std::string TrueBaseLabel() const { return trueLabel_; }
    // The bases left, for a failure's message.
    std::string BasesText() const;

private:
    struct Candidate {
        std::string label;
        Shape base;
        std::unique_ptr<Shape> merged;  // null: the merge against it conflicts
    };
    bool BasesDisagreeOn(const Guid& id) const;
    std::string KeptObjectDeviation(const Shape& merged, const Guid& id) const;
    std::string OrderDeviation(const Shape& merged) const;

    std::string trueLabel_;
    Shape trueBase_;
    std::unique_ptr<Shape> trueMerge_;
    std::vector<Candidate> candidates_;
    Shape other_;
    Shape local_;
};

}  // namespace km::test
