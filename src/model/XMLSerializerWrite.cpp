// Writing the bound project into the kept document, in place: keyed lists
// are matched to their elements, groups without a key are rewritten.

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Base64.h"
#include "core/GuidText.h"
#include "model/Project.h"
#include "model/XMLSerializer.h"
#include "model/XmlElementAccess.h"
#include "model/XmlValues.h"

namespace km {

namespace {

// One pass over the children, removing every element of the groups.
void RemoveGroups(xmlNodePtr parent, std::initializer_list<const char*> names)
{
    xmlNodePtr child = parent->children;
    while (child) {
        // The next sibling is taken before the child may be unlinked and freed, after which
        // child->next could not be read.
        xmlNodePtr next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            for (const char* name : names) {
                if (IsElement(child, name)) {
                    xmlUnlinkNode(child);
                    xmlFreeNode(child);
                    // Stops after the first matching name, since the child is already freed.
                    break;
                }
            }
        }
        child = next;
    }
}

void AppendDateElements(xmlNodePtr parent, const char* name, const std::vector<Date>& dates)
{
    // Each date gets its own element carrying it in a date attribute; the element is new, so the
    // attribute is written as fresh.
    for (Date date : dates)
        WriteIntAttribute(AppendElement(parent, name), "date", date, true);
}

void AppendGuidElements(xmlNodePtr parent, const char* name, const std::vector<Guid>& guids)
{
    for (const Guid& guid : guids)
        WriteAttribute(AppendElement(parent, name), "id", GuidToString(guid).c_str(), true);
}

void AppendManDays(xmlNodePtr parent, const char* name, const std::vector<float>& values)
{
    // The position in the list is written as index, so every value is kept, zeros included: values
    // {0.5, 0, 1} give indexes 0, 1 and 2.
    for (size_t i = 0; i < values.size(); ++i) {
        xmlNodePtr element = AppendElement(parent, name);
        WriteIntAttribute(element, "index", static_cast<int64_t>(i), true);
        WriteRealAttribute(element, "quantity", values[i], true);
    }
}

std::string SafeKey(const std::string& text)
{
    // Resource elements are matched by this key against their name attribute, so a name that is
    // not XML-safe is compared in the form MakeXmlSafeText gives it.
    return IsXmlSafeText(text) ? text : MakeXmlSafeText(text);
}

// Matches the objects of a keyed list to the parent's elements of that name.
// Each element serves at most one object, so two objects that share a key
// (a file with a repeated id) keep two elements and neither is lost; the
// elements that no object claimed are removed.
template <typename Object, typename KeyOf, typename WriteOne>
void WriteKeyedList(xmlNodePtr parent, bool freshParent, const char* elementName, const char* keyName,
                    const std::vector<std::shared_ptr<Object>>& objects, KeyOf keyOf, WriteOne writeOne)
{
    // A fresh parent has no elements to match, so every object gets a new element written as
    // fresh.
    if (freshParent) {
        for (const auto& object : objects)
            writeOne(*object, AppendElement(parent, elementName), true);
        return;
    }
    // The elements sharing one key, in document order, and how many of them objects have claimed
    // so far.
    struct Candidates {
        std::vector<xmlNodePtr> nodes;
        size_t next = 0;
    };
    std::unordered_map<std::string, Candidates> byKey;
    std::string scratch;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (!IsElement(child, elementName))
            continue;
        const char* key = FindAttributeValue(child, keyName, scratch);
        // An element without the key attribute is filed under the empty string, so only an object
        // whose key is empty can claim it.
        byKey[key ? std::string(key) : std::string()].nodes.push_back(child);
    }
    for (const auto& object : objects) {
        auto found = byKey.find(keyOf(*object));
        // With two objects keyed A and one element A, the first object rewrites that element in
        // place and the second gets a new element.
        if (found != byKey.end() && found->second.next < found->second.nodes.size()) {
            writeOne(*object, found->second.nodes[found->second.next++], false);
            continue;
        }
        writeOne(*object, AppendElement(parent, elementName), true);
    }
    // Removal waits until every object is placed; appended elements never entered byKey, so only
    // unclaimed old elements are freed.
    for (auto& [key, candidates] : byKey) {
        for (size_t i = candidates.next; i < candidates.nodes.size(); ++i) {
            xmlUnlinkNode(candidates.nodes[i]);
            xmlFreeNode(candidates.nodes[i]);
        }
    }
}

}  // namespace

void XMLSerializer::WriteProject(const Project& project, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(project.id).c_str(), fresh);
    WriteTextAttribute(element, "name", project.name, fresh);
    // The version and xmlVersion attributes are fixed text, not taken from the project.
    WriteAttribute(element, "version", "1400", fresh);
    WriteAttribute(element, "xmlVersion", "1", fresh);
    // Type 0 is written as XP and any other value as SCRUM.
    WriteAttribute(element, "type", project.type == 0 ? "XP" : "SCRUM", fresh);
    WriteIntAttribute(element, "units", project.units, fresh);
    WriteIntAttribute(element, "passwordHash", project.passwordHash, fresh);
    WriteIntAttribute(element, "serverTimestamp", project.serverTimestamp, fresh);
    WriteTextAttribute(element, "serverDocumentName", project.serverDocumentName, fresh);
    WriteIntAttribute(element, "projectLastActiveIndex", project.projectLastActiveIndex, fresh);
    WriteIntAttribute(element, "iterationLastActiveIndex", project.iterationLastActiveIndex, fresh);
    WriteIntAttribute(element, "storyLastActiveIndex", project.storyLastActiveIndex, fresh);
    WriteIntAttribute(element, "taskLastActiveIndex", project.taskLastActiveIndex, fresh);

    // Groups without a key cannot be matched to objects, so on a rewritten element they are
    // removed and appended again in full; a fresh element has none to remove.
    if (!fresh)
        RemoveGroups(element, {"user", "deletedIteration", "selectedNode", "workType", "email"});
    // Work types come out in ascending id order, the order of the map.
    for (const auto& [id, workType] : project.workTypes->types) {
        xmlNodePtr child = AppendElement(element, "workType");
        WriteIntAttribute(child, "id", id, true);
        WriteTextAttribute(child, "name", workType.name, true);
        WriteIntAttribute(child, "trackable", workType.trackable, true);
    }
    for (const std::string& login : project.user)
        WriteTextAttribute(AppendElement(element, "user"), "login", login, true);
    for (const std::string& address : project.email)
        WriteTextAttribute(AppendElement(element, "email"), "address", address, true);
    AppendGuidElements(element, "deletedIteration", project.deletedIteration);
    // Selected nodes form a chain, each inside the one before: names A then B give a selectedNode
    // A holding a selectedNode B.
    xmlNodePtr chainParent = element;
    for (const std::string& name : project.selectedNode) {
        chainParent = AppendElement(chainParent, "selectedNode");
        WriteTextAttribute(chainParent, "name", name, true);
    }
    // Iterations are keyed, so their existing elements are rewritten in place rather than removed
    // with the groups above.
    WriteIterationList(project, element, fresh);
}

void XMLSerializer::WriteIterationList(const Project& project, xmlNodePtr parent, bool freshParent)
{
    // Iterations are paired with elements by the text of their GUID in the id attribute.
    WriteKeyedList(
        parent, freshParent, "iteration", "id", project.iterations,
        [](const Iteration& iteration) { return GuidToString(iteration.id); },
        [this](const Iteration& iteration, xmlNodePtr element, bool fresh) {
            WriteIteration(iteration, element, fresh);
        });
}

void XMLSerializer::WriteIteration(const Iteration& iteration, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(iteration.id).c_str(), fresh);
    WriteIntAttribute(element, "no", iteration.no, fresh);
    WriteTextAttribute(element, "name", iteration.name, fresh);
    WriteIntAttribute(element, "length", iteration.length, fresh);
    WriteIntAttribute(element, "startDate", iteration.GetStartDate(), fresh);
    WriteIntAttribute(element, "trackDate", iteration.trackDate, fresh);
    WriteIntAttribute(element, "syncStatus", iteration.syncStatus, fresh);

    if (!fresh)
        RemoveGroups(element, {"workDay", "noWorkDay", "notTrackedDay", "deletedStory", "passedDay"});
    AppendDateElements(element, "workDay", iteration.workDay);
    AppendDateElements(element, "noWorkDay", iteration.noWorkDay);
    AppendDateElements(element, "notTrackedDay", iteration.notTrackedDay);
    const PassedDayList& counts = *iteration.passedDays;
    // The count of passed days decides how many passedDay elements are written; the per-day
    // counter lists may be shorter than it.
    const int passed = iteration.GetPassedDayCount();
    const auto at = [](const std::vector<int32_t>& list, int d) {
        // Days are numbered from 1, and a day past the end of a list writes 0: with 3 passed days
        // and openedBugs {2, 5}, day 3 gets openedBugs 0.
        return d <= static_cast<int>(list.size()) ? list[d - 1] : 0;
    };
    for (int d = 1; d <= passed; ++d) {
        xmlNodePtr child = AppendElement(element, "passedDay");
        WriteIntAttribute(child, "id", d, true);
        WriteIntAttribute(child, "openedBugs", at(counts.openedBugs, d), true);
        WriteIntAttribute(child, "openedChanges", at(counts.openedChanges, d), true);
        WriteIntAttribute(child, "closedBugs", at(counts.closedBugs, d), true);
        WriteIntAttribute(child, "closedChanges", at(counts.closedChanges, d), true);
    }
    AppendGuidElements(element, "deletedStory", iteration.deletedStory);
    // Stories and then resources are matched by their own keys after the unkeyed groups are
    // rebuilt.
    WriteStoryList(iteration, element, fresh);
    WriteResourceList(iteration, element, fresh);
}

void XMLSerializer::WriteStoryList(const Iteration& iteration, xmlNodePtr parent, bool freshParent)
{
    WriteKeyedList(
        parent, freshParent, "story", "id", iteration.stories,
        [](const Story& story) { return GuidToString(story.id); },
        [this](const Story& story, xmlNodePtr element, bool fresh) { WriteStory(story, element, fresh); });
}

void XMLSerializer::WriteResourceList(const Iteration& iteration, xmlNodePtr parent, bool freshParent)
{
    // Resources are keyed by name rather than GUID; two resources with the same name each keep one
    // element, as WriteKeyedList gives each element to at most one object.
    WriteKeyedList(
        parent, freshParent, "resource", "name", iteration.resources->resources,
        [](const Resource& resource) { return SafeKey(resource.name); },
        [this](const Resource& resource, xmlNodePtr element, bool fresh) {
            WriteResource(resource, element, fresh);
        });
}

void XMLSerializer::WriteResource(const Resource& resource, xmlNodePtr element, bool fresh)
{
    WriteTextAttribute(element, "name", resource.name, fresh);
    WriteIntAttribute(element, "type", resource.type, fresh);
    // A protected project never stores a plain rate beside the encrypted one.
    WriteRealAttribute(element, "rate", resource.encryptedRate.empty() ? resource.rate : 0.0f, fresh);
    WriteTextAttribute(element, "encryptedRate", resource.encryptedRate, fresh);
    if (!fresh)
        RemoveGroups(element, {"trackedDay", "notTrackedDay"});
    // Worked man-days are written as trackedDay and the others as notTrackedDay, each indexed by
    // position.
    AppendManDays(element, "trackedDay", resource.workDayManDays);
    AppendManDays(element, "notTrackedDay", resource.notTrackedManDays);
}

void XMLSerializer::WriteStory(const Story& story, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(story.id).c_str(), fresh);
    WriteIntAttribute(element, "no", story.no, fresh);
    WriteTextAttribute(element, "shortName", story.shortName, fresh);
    WriteTextAttribute(element, "name", story.name, fresh);
    WriteTextAttribute(element, "description", story.description, fresh);
    WriteIntAttribute(element, "priority", story.priority, fresh);
    WriteIntAttribute(element, "syncStatus", story.syncStatus, fresh);
    WriteFlagAttribute(element, "rtfSynchronized", story.rtfSynchronized, fresh);
    if (!fresh)
        RemoveGroups(element, {"rtf", "deletedTask"});
    // The old rtf element was removed above, so a story whose rtf became empty ends up with no rtf
    // element at all.
    if (!story.rtf.empty()) {
        // The raw rtf bytes are stored Base64-encoded in the data attribute.
        const std::string data = Base64Encode(story.rtf.data(), story.rtf.size());
        WriteAttribute(AppendElement(element, "rtf"), "data", data.c_str(), true);
    }
    AppendGuidElements(element, "deletedTask", story.deletedTask);
    WriteTaskList(story, element, fresh);
}

void XMLSerializer::WriteTaskList(const Story& story, xmlNodePtr parent, bool freshParent)
{
    WriteKeyedList(
        parent, freshParent, "task", "id", story.tasks, [](const Task& task) { return GuidToString(task.id); },
        [this](const Task& task, xmlNodePtr element, bool fresh) { WriteTask(task, element, fresh); });
}

void XMLSerializer::WriteTask(const Task& task, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(task.id).c_str(), fresh);
    WriteIntAttribute(element, "no", task.no, fresh);
    WriteTextAttribute(element, "name", task.name, fresh);
    WriteTextAttribute(element, "description", task.description, fresh);
    WriteFlagAttribute(element, "change", task.change, fresh);
    // The coding flag is derived from workType: only 2 (kTestingId) gives false, so Management (0)
    // and Coding (1) are both written as coding.
    WriteFlagAttribute(element, "coding", task.workType != 2, fresh);
    WriteIntAttribute(element, "workType", task.workType, fresh);
    WriteIntAttribute(element, "changeDate", task.changeDate, fresh);
    WriteIntAttribute(element, "startDay", task.startDay, fresh);
    WriteIntAttribute(element, "syncStatus", task.syncStatus, fresh);
    WriteRealAttribute(element, "estimation", task.estimation, fresh);
    if (!fresh)
        RemoveGroups(element, {"assignedTo", "day"});
    // Exactly two assignedTo elements are always written: one assignee gives a second element with
    // an empty name, and names past the second are not written.
    for (size_t slot = 0; slot < 2; ++slot) {
        const std::string empty;
        const std::string& name = slot < task.assignedTo.size() ? task.assignedTo[slot] : empty;
        WriteTextAttribute(AppendElement(element, "assignedTo"), "name", name, true);
    }
    const bool xp = project_->IsXP();
    for (size_t i = 0; i < task.days.size(); ++i) {
        xmlNodePtr day = AppendElement(element, "day");
        // Days are written by position, so the i-th record of days gets index i.
        WriteIntAttribute(day, "index", static_cast<int64_t>(i), true);
        if (xp) {
            WriteRealAttribute(day, "done", task.days[i].done, true);
        } else {
            WriteRealAttribute(day, "doneDuringDay", task.days[i].doneDuringDay, true);
            WriteRealAttribute(day, "todo", task.days[i].todo, true);
        }
    }
}

}  // namespace km
