#include "shell/document/SavedAsCopy.h"

#include <new>
#include <vector>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/merge/Merger.h"
#include "model/xml/XMLSerializer.h"
#include "shell/document/ServerProjectLoad.h"

namespace km {

SavedAsCopy::SavedAsCopy() = default;
SavedAsCopy::~SavedAsCopy() = default;

namespace {

void TakeNewGuid(Guid& id, const std::map<Guid, Guid>& newGuids) {
    const auto found = newGuids.find(id);
    if (found != newGuids.end())
        id = found->second;
}

// The XML text of what the project holds, written from a copy as a merge
// base is made (synchronized, not new) without where it stands: neither its
// revision nor the name the server lists it under, which a service may write
// into each copy it hands out and a rename changes without a store. False
// when memory ran out.
bool ComparedText(const Project& project, std::string& text) {
    try {
        const std::unique_ptr<Project> copy = Merger::CopyForBase(project);
        if (!copy)
            return false;
        copy->serverTimestamp = 0;
        copy->serverDocumentName.clear();
        copy->selectedNode.clear();
        copy->projectLastActiveIndex = 0;
        copy->iterationLastActiveIndex = 0;
        copy->storyLastActiveIndex = 0;
        copy->taskLastActiveIndex = 0;
        return XMLSerializer(copy.get()).Text(false, text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The upload as the server's copy of it reads: day records as the grids
// show them, every object synchronized.
std::unique_ptr<Project> ReadAsServerCopy(const Project& sent) {
    const std::unique_ptr<Project> copy = Merger::CopyForBase(sent);
    if (!copy)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!XMLSerializer::NewDocument(copy.get())->Compress(bytes))
        return nullptr;
    auto read = std::make_unique<Project>();
    XMLSerializerPtr serializer;
    if (!ReadServerCopy(bytes, true, *read, serializer).ok)
        return nullptr;
    return read;
}

}  // namespace

bool StoreMayComeAfter(ElapsedClock::time_point ended, ElapsedClock::time_point asked,
                       ElapsedClock::duration within) {
    return ElapsedClock::Shortest(ended, asked) <= within;
}

void TakeNewGuids(Project& project, const std::map<Guid, Guid>& newGuids) {
    for (auto& iteration : project.iterations) {
        TakeNewGuid(iteration->id, newGuids);
        for (auto& story : iteration->stories) {
            TakeNewGuid(story->id, newGuids);
            for (auto& task : story->tasks)
                TakeNewGuid(task->id, newGuids);
        }
    }
}

bool HoldsUpload(const Project& stored, const Project& sent) {
    try {
        const std::unique_ptr<Project> upload = ReadAsServerCopy(sent);
        return upload && SameContent(stored, *upload);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool SameContent(const Project& project, const Project& sent) {
    std::string projectText;
    std::string sentText;
    return ComparedText(project, projectText) && ComparedText(sent, sentText) && projectText == sentText;
}

}  // namespace km
