#include "shell/document/PendingUploads.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinarySnapshot.h"
#include "model/merge/Merger.h"

namespace km {

namespace {

// A protected project's plain rates do not travel: the server form holds 0
// beside each enciphered rate, and the copy read back knows no password. The
// enciphered text follows every change of the rate, so it alone stands for it.
void DropTravellingPlainRates(Project& project) {
    for (auto& iteration : project.iterations) {
        for (auto& resource : iteration->resources->resources) {
            if (!resource->encryptedRate.empty())
                resource->rate = 0.0f;
        }
    }
}

// The content as both sides can compare it: a copy without its revision,
// synchronized and not new, as a base is; encrypted rates included.
bool ContentImage(const Project& project, std::vector<uint8_t>& image) {
    std::unique_ptr<Project> copy = Merger::CopyForBase(project);
    if (!copy)
        return false;
    copy->serverTimestamp = 0;
    DropTravellingPlainRates(*copy);
    try {
        return SaveSnapshotImage(*copy, image, SnapshotOptions{.keepEncryptedRates = true});
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::set<Guid> ObjectGuidSet(const Project& project) {
    std::set<Guid> guids;
    for (const auto& iteration : project.iterations) {
        guids.insert(iteration->id);
        for (const auto& story : iteration->stories) {
            guids.insert(story->id);
            for (const auto& task : story->tasks)
                guids.insert(task->id);
        }
    }
    return guids;
}

// Whether `serverCopy` holds every change `upload` made against `base`: the
// three-way merge takes nothing from the upload that the copy lacks. Where
// the pick lies with the user (the tree's and pages' places), the copy's
// is taken so that only the content counts. `serverImage`: the copy's
// content image, made once for every upload asked about.
bool HoldsEveryChange(const Project& serverCopy, const std::vector<uint8_t>& serverImage,
                      const Project& upload, const Project& base) {
    if (serverImage.empty())
        return false;
    Project merged;
    merged.Reset();
    if (!merged.MergeProjects(serverCopy, upload, base))
        return false;
    merged.taskLastActiveIndex = serverCopy.taskLastActiveIndex;
    merged.storyLastActiveIndex = serverCopy.storyLastActiveIndex;
    merged.iterationLastActiveIndex = serverCopy.iterationLastActiveIndex;
    merged.projectLastActiveIndex = serverCopy.projectLastActiveIndex;
    merged.selectedNode = serverCopy.selectedNode;
    std::vector<uint8_t> mergedImage;
    return ContentImage(merged, mergedImage) && mergedImage == serverImage;
}

}  // namespace

std::vector<uint8_t> PendingUploads::ImageOf(const Project& sent) {
    std::vector<uint8_t> image;
    // An empty image stands in for one that could not be made: it matches
    // nothing, and ForgetLatest still drops the right entry.
    try {
        if (!ContentImage(sent, image))
            image.clear();
    } catch (const std::bad_alloc&) {
        image.clear();
    }
    return image;
}

void PendingUploads::Keep(std::vector<uint8_t> image) {
    if (images_.size() == kMaxKept)
        images_.pop_front();
    images_.push_back(std::move(image));
}

void PendingUploads::ForgetLatest() {
    if (!images_.empty())
        images_.pop_back();
}

bool PendingUploads::Holds(const Project& serverCopy) const {
    if (images_.empty())
        return false;
    std::vector<uint8_t> image;
    if (!ContentImage(serverCopy, image) || image.empty())
        return false;
    return std::find(images_.begin(), images_.end(), image) != images_.end();
}

std::unique_ptr<Project> PendingUploads::BuiltOn(const Project& serverCopy, const Project& base) const {
    try {
        std::vector<std::unique_ptr<Project>> uploads;
        for (const std::vector<uint8_t>& image : images_) {
            auto upload = std::make_unique<Project>();
            // One upload not known for what it held leaves the later ones'
            // first-sent objects unknown too.
            if (image.empty() ||
                !LoadSnapshotImage(*upload, image, SnapshotOptions{.keepEncryptedRates = true}))
                return nullptr;
            uploads.push_back(std::move(upload));
        }
        const std::set<Guid> onServer = ObjectGuidSet(serverCopy);
        std::set<Guid> sentBefore = ObjectGuidSet(base);
        std::vector<bool> firstSentOnServer(uploads.size(), false);
        for (size_t k = 0; k < uploads.size(); ++k) {
            for (const Guid& guid : ObjectGuidSet(*uploads[k])) {
                if (sentBefore.insert(guid).second && onServer.contains(guid))
                    firstSentOnServer[k] = true;
            }
        }
        std::vector<uint8_t> serverImage;
        if (!ContentImage(serverCopy, serverImage))
            serverImage.clear();
        for (size_t k = uploads.size(); k-- > 0;) {
            if (firstSentOnServer[k] || HoldsEveryChange(serverCopy, serverImage, *uploads[k], base))
                return std::move(uploads[k]);
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace km
