#pragma once
// A task's day records hold what its time-reporting row shows for them: an
// amount rounded as the row writes it, and on a change request's days
// before its change date (which the row leaves empty) nothing done and, in
// SCRUM, the work left that an empty day implies. The model keeps them so
// whenever a project comes in (read, taken from the server, merged) and
// whenever an edit is recorded, so that showing a row never has to write.
//
// Only passed days count. A stored amount whose text the row cannot read
// back (a negative one from a file or a merge) stays as it is. Each
// returns whether a record changed; with `markChanged`, a changed task is
// marked modified against the server's copy.

namespace km {

class Iteration;
class Project;
class Story;
class Task;

bool NormaliseDayRecords(Task& task, bool markChanged);
bool NormaliseDayRecords(Story& story, bool markChanged);
bool NormaliseDayRecords(Iteration& iteration, bool markChanged);
bool NormaliseDayRecords(Project& project, bool markChanged);

}  // namespace km
