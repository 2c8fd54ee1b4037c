// Reading the bound project from the kept document. Absent or malformed
// values read as their defaults; unknown elements are passed over.

#include <string>
#include <unordered_set>

#include "core/Base64.h"
#include "core/GuidText.h"
#include "core/XmlFile.h"
#include "model/Project.h"
#include "model/xml/XmlProjectTree.h"
#include "model/xml/XmlElementAccess.h"

namespace km {

namespace {

Guid ReadGuidAttribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    // A missing attribute is passed on as empty text instead of a null pointer.
    return StringToGuid(value ? value : "");
}

Date ReadDateAttribute(xmlNodePtr element, const char* name)
{
    // Dates are stored in the file as 64-bit integers.
    return ReadInt64Attribute(element, name);
}

// Appends each text once; a set keeps a document with many repeated
// entries from taking quadratic time.
void AppendUnique(std::vector<std::string>& list, std::unordered_set<std::string>& seen, std::string text)
{
    // insert reports true only for text not seen before; for example, logins a, b, a give the list
    // a, b.
    if (seen.insert(text).second)
        list.push_back(std::move(text));
}

// The iteration's passed-day count for a track date it does not hold yet.
uint64_t PassedDayCount(const std::vector<Date>& workDay, Date trackDate)
{
    // Counts work days from the front and stops at the first one for which CompareDates(trackDate,
    // date) is positive; the count is used only to charge Spend before SetTrackDate sizes the
    // per-day lists.
    uint64_t count = 0;
    for (Date date : workDay) {
        if (CompareDates(trackDate, date) > 0)
            break;
        ++count;
    }
    return count;
}

void ReadManDays(xmlNodePtr element, std::vector<float>& values)
{
    const int64_t index = ReadIntAttribute(element, "index");
    // An index outside the vector is dropped; with 3 slots, index 3 and -1 are both passed over.
    if (index >= 0 && index < static_cast<int64_t>(values.size()))
        values[static_cast<size_t>(index)] = ReadRealAttribute(element, "quantity");
}

void ReadPassedDay(xmlNodePtr element, PassedDayList& counts, int passed)
{
    const int32_t day = ReadIntAttribute(element, "id");
    // Day ids are 1-based, so id 1 fills slot 0; ids past the passed days or past the lists'
    // length are passed over.
    if (day < 1 || day > passed || day > counts.GetCount())
        return;
    const size_t i = static_cast<size_t>(day - 1);
    counts.openedBugs[i] = ReadIntAttribute(element, "openedBugs");
    counts.openedChanges[i] = ReadIntAttribute(element, "openedChanges");
    counts.closedBugs[i] = ReadIntAttribute(element, "closedBugs");
    counts.closedChanges[i] = ReadIntAttribute(element, "closedChanges");
}

}  // namespace

bool XmlProjectTree::ReadProject(Project& project, xmlNodePtr element)
{
    project.id = ReadGuidAttribute(element, "id");
    project.name = ReadTextAttribute(element, "name");
    // Only the exact text SCRUM gives type 1; any other value, or a missing attribute, gives 0.
    project.type = ReadTextAttribute(element, "type") == "SCRUM" ? 1 : 0;
    project.units = ReadIntAttribute(element, "units");
    project.passwordHash = ReadIntAttribute(element, "passwordHash");
    project.projectLastActiveIndex = ReadIntAttribute(element, "projectLastActiveIndex");
    project.iterationLastActiveIndex = ReadIntAttribute(element, "iterationLastActiveIndex");
    project.storyLastActiveIndex = ReadIntAttribute(element, "storyLastActiveIndex");
    project.taskLastActiveIndex = ReadIntAttribute(element, "taskLastActiveIndex");
    project.serverDocumentName = ReadTextAttribute(element, "serverDocumentName");
    project.serverTimestamp = ReadInt64Attribute(element, "serverTimestamp");
    // Cleared because the loop below only appends to it.
    project.deletedIteration.clear();

    // The sets start with the entries already present, so a value the project holds is not added a
    // second time.
    std::unordered_set<std::string> users(project.user.begin(), project.user.end());
    std::unordered_set<std::string> emails(project.email.begin(), project.email.end());
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "user")) {
            AppendUnique(project.user, users, ReadTextAttribute(child, "login"));
        } else if (IsElement(child, "email")) {
            AppendUnique(project.email, emails, ReadTextAttribute(child, "address"));
        } else if (IsElement(child, "workType")) {
            WorkType workType;
            workType.name = ReadTextAttribute(child, "name");
            workType.trackable = ReadIntAttribute(child, "trackable");
            // The work type is registered under the id given in the file.
            project.workTypes->Add(workType, ReadIntAttribute(child, "id"));
        } else if (IsElement(child, "iteration")) {
            IterationPtr iteration = project.AddIterationWithGuid(ReadGuidAttribute(child, "id"));
            // A failed iteration read stops the whole project read at once.
            if (!ReadIteration(*iteration, child))
                return false;
        } else if (IsElement(child, "selectedNode")) {
            // The selection is a chain of nested selectedNode elements: the loop takes this
            // element's name, then descends into its first selectedNode child; for example, A
            // containing B gives the list A, B.
            for (xmlNodePtr node = child; node; node = FindChildElement(node, "selectedNode"))
                project.selectedNode.push_back(ReadTextAttribute(node, "name"));
        } else if (IsElement(child, "deletedIteration")) {
            project.deletedIteration.push_back(ReadGuidAttribute(child, "id"));
        }
    }
    return true;
}

bool XmlProjectTree::ReadIteration(Iteration& iteration, xmlNodePtr element)
{
    iteration.id = ReadGuidAttribute(element, "id");
    iteration.name = ReadTextAttribute(element, "name");
    iteration.no = ReadIntAttribute(element, "no");
    iteration.length = ReadIntAttribute(element, "length");
    iteration.startDate = ReadDateAttribute(element, "startDate");
    iteration.isNew = false;
    iteration.deletedStory.clear();

    // The calendar first, so that everything per day is read against it
    // wherever the day elements stand.
    for (xmlNodePtr child = element->children; child; child = child->next) {
        // The three calendar lists are appended in document order.
        if (IsElement(child, "workDay"))
            iteration.workDay.push_back(ReadDateAttribute(child, "date"));
        else if (IsElement(child, "noWorkDay"))
            iteration.noWorkDay.push_back(ReadDateAttribute(child, "date"));
        else if (IsElement(child, "notTrackedDay"))
            iteration.notTrackedDay.push_back(ReadDateAttribute(child, "date"));
    }
    // The track date is applied only after the calendar is complete, since the passed-day count is
    // worked out against the work days.
    const Date trackDate = ReadDateAttribute(element, "trackDate");
    // Four 32-bit counters per passed day are charged before SetTrackDate sizes the lists; 10
    // passed days cost 160 bytes, and a refused charge aborts the read.
    if (!Spend(4 * sizeof(int32_t) * PassedDayCount(iteration.workDay, trackDate)))
        return false;
    iteration.SetTrackDate(trackDate);
    // This count bounds which passedDay ids ReadPassedDay accepts.
    const int passed = iteration.GetPassedDayCount();
    // Each resource holds one float per work day and per not-tracked day; 10 work days and 2
    // not-tracked days cost 48 bytes per resource.
    const uint64_t manDays = iteration.workDay.size() + iteration.notTrackedDay.size();

    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "story")) {
            StoryPtr story = iteration.AddStoryWithGuid(ReadGuidAttribute(child, "id"));
            if (!ReadStory(*story, child))
                return false;
        } else if (IsElement(child, "passedDay")) {
            ReadPassedDay(child, *iteration.passedDays, passed);
        } else if (IsElement(child, "resource")) {
            if (!Spend(sizeof(float) * manDays))
                return false;
            // Added empty, then filled from the element.
            ResourcePtr resource = iteration.resources->AddResource(std::string(), 0, 0.0f);
            if (!ReadResource(*resource, child))
                return false;
        } else if (IsElement(child, "deletedStory")) {
            iteration.deletedStory.push_back(ReadGuidAttribute(child, "id"));
        }
    }
    iteration.syncStatus = static_cast<SyncStatus>(ReadIntAttribute(element, "syncStatus"));
    return true;
}

bool XmlProjectTree::ReadResource(Resource& resource, xmlNodePtr element)
{
    resource.name = ReadTextAttribute(element, "name");
    resource.type = ReadIntAttribute(element, "type");
    resource.SetRate(ReadRealAttribute(element, "rate"));
    // Both the plain rate and its encrypted text are read; this function does not choose between
    // them.
    resource.encryptedRate = ReadTextAttribute(element, "encryptedRate");
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (IsElement(child, "trackedDay"))
            ReadManDays(child, resource.workDayManDays);
        else if (IsElement(child, "notTrackedDay"))
            ReadManDays(child, resource.notTrackedManDays);
    }
    return true;
}

bool XmlProjectTree::ReadStory(Story& story, xmlNodePtr element)
{
    story.id = ReadGuidAttribute(element, "id");
    story.no = ReadIntAttribute(element, "no");
    story.shortName = ReadTextAttribute(element, "shortName");
    story.name = ReadTextAttribute(element, "name");
    story.description = ReadTextAttribute(element, "description");
    story.priority = ReadIntAttribute(element, "priority");
    story.isNew = false;
    story.deletedTask.clear();
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "task")) {
            TaskPtr task = story.AddTaskWithGuid(ReadGuidAttribute(child, "id"));
            if (!ReadTask(*task, child))
                return false;
        } else if (IsElement(child, "rtf")) {
            std::string data = ReadTextAttribute(child, "data");
            // Empty or missing data leaves the story's existing rich text unchanged.
            if (!data.empty())
                story.rtf = Base64Decode(data);
        } else if (IsElement(child, "deletedTask")) {
            story.deletedTask.push_back(ReadGuidAttribute(child, "id"));
        }
    }
    story.rtfSynchronized = ReadFlagAttribute(element, "rtfSynchronized");
    story.syncStatus = static_cast<SyncStatus>(ReadIntAttribute(element, "syncStatus"));
    return true;
}

bool XmlProjectTree::ReadTask(Task& task, xmlNodePtr element)
{
    // Read up front so it can override below. The coding flag gives 1 or 2, and a nonzero workType
    // replaces that; for example, coding set with workType 5 gives 5, while coding missing with
    // workType 0 gives 2.
    const int32_t workType = ReadIntAttribute(element, "workType");
    task.id = ReadGuidAttribute(element, "id");
    task.no = ReadIntAttribute(element, "no");
    task.name = ReadTextAttribute(element, "name");
    task.description = ReadTextAttribute(element, "description");
    task.change = ReadFlagAttribute(element, "change");
    task.workType = ReadFlagAttribute(element, "coding") ? 1 : 2;
    if (workType != 0)
        task.workType = workType;
    task.changeDate = ReadDateAttribute(element, "changeDate");
    task.startDay = ReadIntAttribute(element, "startDay");
    task.estimation = ReadRealAttribute(element, "estimation");

    // Taken after the task's own fields are set, and it bounds both the day records and the
    // accepted day indices.
    const int passed = task.GetPassedDayCount();
    // The records are charged against the read's budget before any memory is reserved.
    if (!Spend(sizeof(TaskDayRecord) * static_cast<uint64_t>(passed)))
        return false;
    // Clearing before resizing makes every record start at its default instead of keeping values
    // from an earlier content.
    task.days.clear();
    task.ResizeDays(passed);
    task.isNew = false;

    const bool xp = project_->IsXP();
    size_t slot = 0;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "day")) {
            const int32_t index = ReadIntAttribute(child, "index");
            // A day outside the passed days has no record and is passed over.
            if (index < 0 || index >= passed)
                continue;
            TaskDayRecord& record = task.days[static_cast<size_t>(index)];
            if (xp) {
                record.done = ReadRealAttribute(child, "done");
            } else {
                record.doneDuringDay = ReadRealAttribute(child, "doneDuringDay");
                record.todo = ReadRealAttribute(child, "todo");
            }
        } else if (IsElement(child, "assignedTo")) {
            // Two slots; further elements are passed over.
            if (slot < 2 && slot < task.assignedTo.size())
                task.assignedTo[slot] = ReadTextAttribute(child, "name");
            // Counts every assignedTo element, so the third and later ones find no slot.
            ++slot;
        }
    }
    task.syncStatus = static_cast<SyncStatus>(ReadIntAttribute(element, "syncStatus"));
    return true;
}

}  // namespace km
