#include "shell/document/PendingUploads.h"

#include <algorithm>
#include <memory>
#include <new>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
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

}  // namespace

void PendingUploads::Remember(const Project& sent) {
    std::vector<uint8_t> image;
    // An empty image stands in for one that could not be made: it matches
    // nothing, and ForgetLatest still drops the right entry.
    if (!ContentImage(sent, image))
        image.clear();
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

}  // namespace km
