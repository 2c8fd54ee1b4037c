#include "model/merge/SharedIterations.h"

#include <cstdint>
#include <vector>

#include "model/binary/BinarySnapshot.h"
#include "platform/ThreadOwned.h"

namespace km {

namespace {

// The new marks are the one state an image leaves out.
bool SameNewMarks(const Iteration& a, const Iteration& b) {
    if (a.isNew != b.isNew || a.stories.size() != b.stories.size())
        return false;
    for (size_t s = 0; s < a.stories.size(); ++s) {
        const Story& one = *a.stories[s];
        const Story& other = *b.stories[s];
        if (one.isNew != other.isNew || one.tasks.size() != other.tasks.size())
            return false;
        for (size_t t = 0; t < one.tasks.size(); ++t) {
            if (one.tasks[t]->isNew != other.tasks[t]->isNew)
                return false;
        }
    }
    return true;
}

// A story's long texts told apart without an image: an image holds them
// whole, so an edited description would otherwise be written into an image
// (twice its text, the size of the whole story) only to differ, and that
// while the save writes the same text.
bool SameStoryTexts(const Iteration& a, const Iteration& b) {
    for (size_t s = 0; s < a.stories.size(); ++s) {
        const Story& one = *a.stories[s];
        const Story& other = *b.stories[s];
        if (one.description != other.description || one.rtf != other.rtf)
            return false;
    }
    return true;
}

// An image holds every field an undo restores, sync state included, so
// equal images are equal iterations. Writing one only reads the object.
bool Image(const Iteration& iteration, std::vector<uint8_t>& image) {
    SnapshotOptions options;
    options.keepEncryptedRates = true;
    return SaveSnapshotImage(const_cast<Iteration&>(iteration), image, options);
}

// Whether two iterations are alike in identity, content, sync state and
// new marks.
bool SameIteration(const Iteration& a, const Iteration& b) {
    // Room kept per thread: an iteration's image runs to some hundreds of
    // kilobytes, and a base compares every iteration of the project.
    if (a.id != b.id || !SameNewMarks(a, b) || !SameStoryTexts(a, b))
        return false;
    struct Images {
        std::vector<uint8_t> a, b;
    };
    static ThreadOwned<Images> owned;
    Images& images = owned.Get();
    constexpr size_t kRoom = size_t{1} << 20;  // no measuring pass below this
    images.a.reserve(kRoom);
    images.b.reserve(kRoom);
    return Image(a, images.a) && Image(b, images.b) && images.a == images.b;
}

}  // namespace

IterationPtr SharedIteration(const Project& project, const Project* previous, size_t i) {
    if (!previous || i >= previous->iterations.size() || i >= project.iterations.size())
        return nullptr;
    const IterationPtr& candidate = previous->iterations[i];
    return SameIteration(*project.iterations[i], *candidate) ? candidate : nullptr;
}

}  // namespace km
