#include "model/xml/XmlStreamWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Base64.h"
#include "core/GuidText.h"
#include "core/OrderedWork.h"
#include "model/Project.h"
#include "model/SelectionPath.h"
#include "model/xml/XmlKeptContent.h"
#include "model/xml/XmlTextOut.h"
#include "model/xml/XmlValues.h"
#include "platform/IdleCores.h"

namespace km {

namespace {

struct Known {
    const char* name;
    std::string value;
};

std::string Int(int64_t value) {
    XmlNumberText text;
    return FormatXmlInt(value, text);
}

std::string Real(float value) {
    XmlNumberText text;
    return FormatXmlReal(value, text);
}

const char* Flag(bool value) {
    return value ? "true" : "false";
}

// The children of one element: kept nodes by their anchors, keyed
// children matched to their kept content by key and place.
class KeptChildren {
public:
    KeptChildren(XmlTextOut& x, const XmlKeptElement* shadow)
        : x_(x), shadow_(shadow && (!shadow->children.empty() || !shadow->keyed.empty()) ? shadow : nullptr) {
        if (shadow_)
            written_.assign(shadow_->children.size(), false);
    }

    // The kept content of the next keyed child, which anchors what follows it.
    const XmlKeptElement* Keyed(const char* element, const std::string& key) {
        if (!shadow_)
            return nullptr;
        const std::string base = KeptKey(element, key);
        anchor_ = base + '\t' + std::to_string(seen_[base]++);
        auto found = shadow_->keyed.find(anchor_);
        return found == shadow_->keyed.end() || found->second.empty() ? nullptr : found->second.front().get();
    }
    void After() { Nodes(anchor_); }
    const std::string& Anchor() const { return anchor_; }
    void Nodes(const std::string& anchor) {
        if (!shadow_)
            return;
        for (size_t i = 0; i < shadow_->children.size(); ++i) {
            if (written_[i] || shadow_->children[i].anchor != anchor)
                continue;
            written_[i] = true;
            Write(shadow_->children[i].xml);
        }
    }
    // Nodes whose keyed sibling is gone stay, behind everything else.
    void Rest() {
        if (!shadow_)
            return;
        for (size_t i = 0; i < shadow_->children.size(); ++i) {
            if (!written_[i])
                Write(shadow_->children[i].xml);
        }
    }

private:
    void Write(std::string_view xml) {
        for (size_t start = 0;;) {
            const size_t end = xml.find('\0', start);
            x_.Node(xml.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos)
                return;
            start = end + 1;
        }
    }

    XmlTextOut& x_;
    const XmlKeptElement* shadow_;
    std::vector<bool> written_;
    std::unordered_map<std::string, uint32_t> seen_;
    std::string anchor_;
};

// The sink would take no more (its file could not be written).
struct SinkRefused {};

class Writer {
public:
    Writer(const Project& project, const XmlKeptDocument& kept, bool indent, const XmlChunkSink& sink)
        : project_(project), kept_(kept), indent_(indent), x_(indent), sink_(&sink) {}
    // Writes pieces at `depth` open elements, kept in x_.
    Writer(const Project& project, const XmlKeptDocument& kept, bool indent, size_t depth)
        : project_(project), kept_(kept), indent_(indent), x_(indent, depth) {}

    void Run();

private:
    void Attributes(const XmlKeptElement* shadow, std::vector<Known> known);
    void Element(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
        x_.BeginElement(name);
        for (const auto& [n, v] : attributes)
            x_.PlainAttribute(n, v);
        x_.EndElement();
    }
    void TextElement(const char* name, const char* attribute, const std::string& text) {
        x_.BeginElement(name);
        x_.Attribute(attribute, SafeXmlText(text));
        x_.EndElement();
    }

    void WriteProject();
    void WriteIterations(KeptChildren& children);
    void WriteIteration(const Iteration& iteration, const XmlKeptElement* shadow);
    void WriteResource(const Resource& resource, const XmlKeptElement* shadow);
    void WriteStory(const Story& story, const XmlKeptElement* shadow);
    void ReserveForLongTexts(std::string_view description, size_t rtfBytes);
    void WriteTask(const Task& task, const XmlKeptElement* shadow);

    const Project& project_;
    const XmlKeptDocument& kept_;
    // Hands on what x_ holds.
    void Flush() {
        if (!x_.Text().empty() && !(*sink_)(x_.Text()))
            throw SinkRefused();
        x_.Text().clear();
    }

    bool indent_;
    XmlTextOut x_;
    const XmlChunkSink* sink_ = nullptr;
};

void Writer::Attributes(const XmlKeptElement* shadow, std::vector<Known> known) {
    if (shadow && !shadow->attributes.empty()) {
        for (const XmlKeptAttribute& attribute : shadow->attributes) {
            if (!attribute.known) {
                x_.Attribute(attribute.name, attribute.value);
                continue;
            }
            for (Known& k : known) {
                if (k.name && attribute.name == k.name) {
                    x_.Attribute(k.name, k.value);
                    k.name = nullptr;
                    break;
                }
            }
        }
    }
    for (const Known& k : known) {
        if (k.name)
            x_.Attribute(k.name, k.value);
    }
}

void Writer::Run() {
    for (const std::string& node : kept_.beforeRoot)
        x_.Node(node);
    x_.BeginElement("kestrelmonde");
    Attributes(&kept_.root, {});
    KeptChildren children(x_, &kept_.root);
    children.Nodes(kKeptAtStart);
    WriteProject();
    children.Nodes("project");
    children.Rest();
    x_.EndElement();
    x_.EndTopLevel();
    for (const std::string& node : kept_.afterRoot)
        x_.Node(node);
    Flush();
}

void Writer::WriteProject() {
    const Project& p = project_;
    const XmlKeptElement* shadow = &kept_.project;
    x_.BeginElement("project");
    Attributes(shadow, {{"id", GuidToString(p.id)},
                        {"name", SafeXmlText(p.name)},
                        {"version", "1400"},
                        {"xmlVersion", "1"},
                        {"type", p.type == 0 ? "XP" : "SCRUM"},
                        {"units", Int(p.units)},
                        {"passwordHash", Int(p.passwordHash)},
                        {"serverTimestamp", Int(p.serverTimestamp)},
                        {"serverDocumentName", SafeXmlText(p.serverDocumentName)},
                        {"projectLastActiveIndex", Int(p.projectLastActiveIndex)},
                        {"iterationLastActiveIndex", Int(p.iterationLastActiveIndex)},
                        {"storyLastActiveIndex", Int(p.storyLastActiveIndex)},
                        {"taskLastActiveIndex", Int(p.taskLastActiveIndex)}});
    KeptChildren children(x_, shadow);
    children.Nodes(kKeptAtStart);
    for (const auto& [key, workType] : p.workTypes->types) {
        x_.BeginElement("workType");
        x_.PlainAttribute("id", Int(key).c_str());
        x_.Attribute("name", SafeXmlText(workType.name));
        x_.PlainAttribute("trackable", Int(workType.trackable).c_str());
        x_.EndElement();
    }
    for (const std::string& login : p.user)
        TextElement("user", "login", login);
    for (const std::string& address : p.email)
        TextElement("email", "address", address);
    for (const Guid& id : p.deletedIteration)
        Element("deletedIteration", {{"id", GuidToString(id).c_str()}});
    // Each name nests in the one before; no more than the tree has levels,
    // so the indentation stays within a few steps.
    const size_t names = std::min(p.selectedNode.size(), kMaxSelectionPathNames);
    for (size_t i = 0; i < names; ++i) {
        x_.BeginElement("selectedNode");
        x_.Attribute("name", SafeXmlText(p.selectedNode[i]));
    }
    for (size_t i = 0; i < names; ++i)
        x_.EndElement();
    children.Nodes(kKeptAfterGroups);
    WriteIterations(children);
    children.Rest();
    x_.EndElement();
}

// Iterations are independent of one another and hold nearly all of a large
// project's text, so they are written side by side a few ahead (only those
// few texts are held at once) and handed on in the model's order, each as
// soon as it and all before it are done.
void Writer::WriteIterations(KeptChildren& children) {
    const auto& iterations = project_.iterations;
    std::vector<const XmlKeptElement*> shadows;
    std::vector<std::string> anchors;
    for (const auto& iteration : iterations) {
        shadows.push_back(children.Keyed("iteration", GuidToString(iteration->id)));
        anchors.push_back(children.Anchor());
    }
    // Iterations of one project are alike in size: each text starts with
    // room for the last one written, instead of growing into megabytes
    // step by step, copied and given fresh memory at every step; and it is
    // made in the memory of a text already written where there is one.
    std::atomic<size_t> lastSize{0};
    const auto make = [&](size_t i, std::string& room) {
        Writer piece(project_, kept_, indent_, 2);
        piece.x_.Text().swap(room);
        piece.x_.Text().reserve(lastSize.load(std::memory_order_relaxed) * 9 / 8);
        piece.WriteIteration(*iterations[i], shadows[i]);
        lastSize.store(piece.x_.Text().size(), std::memory_order_relaxed);
        return std::move(piece.x_.Text());
    };
    const auto take = [&](size_t i, std::string& text) {
        x_.Fragment({});  // the project's start tag closes before the first
        Flush();
        if (!(*sink_)(text))
            return false;
        children.Nodes(anchors[i]);
        return true;
    };
    OrderedWorkOptions options;
    // No more than the machine has idle: on a busy one, more threads only
    // queue for the same cores.
    options.workers = std::clamp<size_t>(IdleCores(), 1, 8);
    // Pieces are made faster than they are written: a few ahead keep the
    // writing busy, more would only hold their memory.
    options.window = options.workers + 2;
    if (!RunOrderedWork(iterations.size(), options, make, take))
        throw SinkRefused();
}

void Writer::WriteIteration(const Iteration& iteration, const XmlKeptElement* shadow) {
    x_.BeginElement("iteration");
    Attributes(shadow, {{"id", GuidToString(iteration.id)},
                        {"no", Int(iteration.no)},
                        {"name", SafeXmlText(iteration.name)},
                        {"length", Int(iteration.length)},
                        {"startDate", Int(iteration.GetStartDate())},
                        {"trackDate", Int(iteration.trackDate)},
                        {"syncStatus", Int(iteration.syncStatus)}});
    KeptChildren children(x_, shadow);
    children.Nodes(kKeptAtStart);
    XmlNumberText text;
    for (const auto& [name, dates] :
         {std::pair<const char*, const std::vector<Date>*>{"workDay", &iteration.workDay},
          {"noWorkDay", &iteration.noWorkDay},
          {"notTrackedDay", &iteration.notTrackedDay}}) {
        for (Date date : *dates)
            Element(name, {{"date", FormatXmlInt(date, text)}});
    }
    const PassedDayList& counts = *iteration.passedDays;
    const int passed = iteration.GetPassedDayCount();
    const auto at = [](const std::vector<int32_t>& list, int d) {
        return d <= static_cast<int>(list.size()) ? list[d - 1] : 0;
    };
    XmlNumberText day, openedBugs, openedChanges, closedBugs, closedChanges;
    for (int d = 1; d <= passed; ++d) {
        Element("passedDay", {{"id", FormatXmlInt(d, day)},
                              {"openedBugs", FormatXmlInt(at(counts.openedBugs, d), openedBugs)},
                              {"openedChanges", FormatXmlInt(at(counts.openedChanges, d), openedChanges)},
                              {"closedBugs", FormatXmlInt(at(counts.closedBugs, d), closedBugs)},
                              {"closedChanges", FormatXmlInt(at(counts.closedChanges, d), closedChanges)}});
    }
    for (const Guid& id : iteration.deletedStory)
        Element("deletedStory", {{"id", GuidToString(id).c_str()}});
    children.Nodes(kKeptAfterGroups);
    for (const auto& story : iteration.stories) {
        WriteStory(*story, children.Keyed("story", GuidToString(story->id)));
        children.After();
    }
    for (const auto& resource : iteration.resources->resources) {
        WriteResource(*resource, children.Keyed("resource", SafeXmlText(resource->name)));
        children.After();
    }
    children.Rest();
    x_.EndElement();
}

void Writer::WriteResource(const Resource& resource, const XmlKeptElement* shadow) {
    x_.BeginElement("resource");
    // A protected project never stores a plain rate beside the encrypted one.
    Attributes(shadow, {{"name", SafeXmlText(resource.name)},
                        {"type", Int(resource.type)},
                        {"rate", Real(resource.encryptedRate.empty() ? resource.rate : 0.0f)},
                        {"encryptedRate", SafeXmlText(resource.encryptedRate)}});
    KeptChildren children(x_, shadow);
    children.Nodes(kKeptAtStart);
    XmlNumberText index, quantity;
    for (const auto& [name, values] :
         {std::pair<const char*, const std::vector<float>*>{"trackedDay", &resource.workDayManDays},
          {"notTrackedDay", &resource.notTrackedManDays}}) {
        for (size_t i = 0; i < values->size(); ++i) {
            Element(name, {{"index", FormatXmlInt(static_cast<int64_t>(i), index)},
                           {"quantity", FormatXmlReal((*values)[i], quantity)}});
        }
    }
    children.Nodes(kKeptAfterGroups);
    children.Rest();
    x_.EndElement();
}

// Long texts get their room at once, with some to spare for the rest of
// the iteration: growing into it, the text would be copied at each step
// with the old copy beside the new one. Short ones grow as any text does.
void Writer::ReserveForLongTexts(std::string_view description, size_t rtfBytes) {
    constexpr size_t kLong = size_t{1} << 20;
    if (description.size() + rtfBytes < kLong)
        return;
    const size_t length = EscapedAttributeLength(description) + Base64Length(rtfBytes);
    x_.Reserve(length + length / 16);
}

void Writer::WriteStory(const Story& story, const XmlKeptElement* shadow) {
    x_.BeginElement("story");
    // The description and the RTF may run to tens of megabytes each. The
    // description is moved into the list (a braced list would be copied
    // once more), and the RTF goes into the text as Base64 directly.
    std::vector<Known> known{{"id", GuidToString(story.id)},
                             {"no", Int(story.no)},
                             {"shortName", SafeXmlText(story.shortName)},
                             {"name", SafeXmlText(story.name)}};
    known.push_back({"description", SafeXmlText(story.description)});
    ReserveForLongTexts(known.back().value, story.rtf.size());
    known.push_back({"priority", Int(story.priority)});
    known.push_back({"syncStatus", Int(story.syncStatus)});
    known.push_back({"rtfSynchronized", Flag(story.rtfSynchronized)});
    Attributes(shadow, std::move(known));
    KeptChildren children(x_, shadow);
    children.Nodes(kKeptAtStart);
    if (!story.rtf.empty()) {
        x_.BeginElement("rtf");
        x_.Base64Attribute("data", story.rtf);
        x_.EndElement();
    }
    for (const Guid& id : story.deletedTask)
        Element("deletedTask", {{"id", GuidToString(id).c_str()}});
    children.Nodes(kKeptAfterGroups);
    for (const auto& task : story.tasks) {
        WriteTask(*task, children.Keyed("task", GuidToString(task->id)));
        children.After();
    }
    children.Rest();
    x_.EndElement();
}

void Writer::WriteTask(const Task& task, const XmlKeptElement* shadow) {
    x_.BeginElement("task");
    Attributes(shadow, {{"id", GuidToString(task.id)},
                        {"no", Int(task.no)},
                        {"name", SafeXmlText(task.name)},
                        {"description", SafeXmlText(task.description)},
                        {"change", Flag(task.change)},
                        {"coding", Flag(task.workType != 2)},
                        {"workType", Int(task.workType)},
                        {"changeDate", Int(task.changeDate)},
                        {"startDay", Int(task.startDay)},
                        {"syncStatus", Int(task.syncStatus)},
                        {"estimation", Real(task.estimation)}});
    KeptChildren children(x_, shadow);
    children.Nodes(kKeptAtStart);
    for (size_t slot = 0; slot < 2; ++slot)
        TextElement("assignedTo", "name",
                    slot < task.assignedTo.size() ? task.assignedTo[slot] : std::string());
    XmlNumberText index, first, second;
    const bool xp = project_.IsXP();
    for (size_t i = 0; i < task.days.size(); ++i) {
        const char* number = FormatXmlInt(static_cast<int64_t>(i), index);
        if (xp) {
            Element("day", {{"index", number}, {"done", FormatXmlReal(task.days[i].done, first)}});
        } else {
            Element("day", {{"index", number},
                            {"doneDuringDay", FormatXmlReal(task.days[i].doneDuringDay, first)},
                            {"todo", FormatXmlReal(task.days[i].todo, second)}});
        }
    }
    children.Nodes(kKeptAfterGroups);
    children.Rest();
    x_.EndElement();
}

}  // namespace

bool WriteProjectXml(const Project& project, const XmlKeptDocument& kept, bool indent,
                     const XmlChunkSink& sink) {
    try {
        Writer writer(project, kept, indent, sink);
        writer.Run();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const SinkRefused&) {
        return false;
    }
}

bool WriteProjectXml(const Project& project, const XmlKeptDocument& kept, bool indent, std::string& out) {
    std::string text;
    const bool ok = WriteProjectXml(project, kept, indent, [&](std::string& chunk) {
        text += chunk;
        return true;
    });
    if (ok)
        out.swap(text);
    else
        out.clear();
    return ok;
}

}  // namespace km
