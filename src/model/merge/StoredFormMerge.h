#pragma once
// A save in the older binary form writes the project as that form holds it
// (model/binary/BinaryFormatLoss.h), once the user agreed to what it loses.
// The file or server copy that another instance changed meanwhile holds
// that form too, and so does the merger's base: what the form drops is no
// edit of the document's against them, and merged as one it meets the
// other side's lists (work types, e-mail addresses) as a conflict. The
// merge therefore takes the document's project as the form holds it.

namespace km {

class Merger;
class Project;
struct PossibleBases;

// `project` as the binary form holds it, written and read back, with what
// a merge and the upload that follows it need of the document kept: each
// object's state against its storage (sync status, story text flag,
// deleted children), whether the project is new, and the budget password
// given in this run. False when the form could not be made; memory running
// out throws.
bool StoredFormForMerge(Project& project, Project& out);

// The merger's other version merged with `local` as the binary form holds
// it, into `result`; false on a conflict (`result` must not be used then).
// Memory running out, also where the form could not be made, throws
// std::bad_alloc: a save tells it as such and never as a conflict.
// `possible` as Merger::Merge takes it.
bool MergeStoredForm(Merger& merger, Project& local, Project& result,
                     const PossibleBases* possible = nullptr);

}  // namespace km
