/*
 * Saves and loads undo images of a task, story, iteration or project in snapshot mode at the
 * current format version. The Save and Load templates each build a BinaryContext that carries the
 * caller's options, then run a per-kind body function over it. Save may first run a measuring pass
 * to reserve the buffer once. The task and story bodies go through those classes' Serialize
 * members, the iteration body resets and then runs the iteration record, and the project body goes
 * through SerializeProjectImage. The kind-taking overloads reach the typed ones through
 * dynamic_cast and fail when the object is of another kind.
 */
#include "model/binary/BinarySnapshot.h"

#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/BinaryRecords.h"
#include "platform/MemoryPages.h"

namespace km {

namespace {

// A buffer with less room than this is sized by a measuring pass before an
// iteration's or a project's image is written into it: such images run to
// megabytes, and growing into them step by step copies them over and over.
constexpr size_t kMeasureLargeBelow = size_t{1} << 20;

// The default measureBelow of 1 measures only a buffer with no capacity at all. Iterations and
// projects pass 1 MiB, so any smaller buffer is measured and reserved too.
template <typename Object, typename Body>
bool Save(Object& object, std::vector<uint8_t>& image, SnapshotOptions options, Body body,
          size_t measureBelow = 1) {
    image.clear();
    if (image.capacity() < measureBelow) {
        // A fresh buffer is sized once rather than grown step by step, and
        // its pages put in place at once.
        auto measure = BinaryArchive::ForMeasuring();
        // The measuring context copies keepEncryptedRates because encrypted rates change the size.
        // It gets no storySpans, so spans come from the real write alone.
        BinaryContext counting(*measure, true, kBinaryFormatVersion, false);
        counting.keepEncryptedRates = options.keepEncryptedRates;
        if (body(counting, object)) {
            // The object's next images differ by a few bytes from this one:
            // room to spare keeps them from moving the buffer.
            const size_t size = measure->BytesWritten();
            // For example, an 800,000-byte image reserves 900,000 bytes.
            image.reserve(size + size / 8);
            PreparePagesForWriting(image.data(), image.capacity());
        }
    }
    BinaryArchive ar(image);
    BinaryContext ctx(ar, true, kBinaryFormatVersion, false);
    ctx.keepEncryptedRates = options.keepEncryptedRates;
    ctx.storySpans = options.storySpans;
    // The spans are cleared so that they describe only this image's story records.
    if (ctx.storySpans)
        ctx.storySpans->clear();
    bool ok = body(ctx, object);
    // Close runs even when the body failed; both results must be true.
    return ar.Close() && ok;
}

template <typename Object, typename Body>
bool Load(Object& object, std::span<const uint8_t> image, SnapshotOptions options, Body body) {
    BinaryArchive ar(image);
    // storyReuse is set only when loading and storySpans only when saving.
    BinaryContext ctx(ar, true, kBinaryFormatVersion, false);
    ctx.keepEncryptedRates = options.keepEncryptedRates;
    ctx.storyReuse = options.storyReuse;
    // Bytes left after the object also count as a failed load.
    return body(ctx, object) && ar.Remaining() == 0;
}

// Tasks and stories hold no resources, so the options do not reach them.
bool TaskBody(BinaryContext& ctx, Task& task) {
    // Task::Serialize builds its own context, whose growth allowance comes from the image's
    // remaining bytes.
    return Task::Serialize(task, ctx.ar, true, ctx.version);
}

bool StoryBody(BinaryContext& ctx, Story& story) {
    return Story::Serialize(story, true, ctx.ar, ctx.version, false);
}

bool IterationBody(BinaryContext& ctx, Iteration& iteration) {
    // SerializeIterationRecord does not reset the object itself, so the body does it before
    // reading.
    if (ctx.Loading())
        iteration.Reset();
    return SerializeIterationRecord(ctx, iteration);
}

bool ProjectBody(BinaryContext& ctx, Project& project) {
    // A header rejected by SerializeProjectImage both returns false and sets errorCode; either one
    // fails the body.
    int errorCode = 0;
    return SerializeProjectImage(ctx, project, errorCode) && errorCode == 0;
}

template <typename Object>
Object* As(ModelObject& object) {
    return dynamic_cast<Object*>(&object);
}

}  // namespace

bool SaveSnapshotImage(Task& task, std::vector<uint8_t>& image, SnapshotOptions options) {
    return Save(task, image, options, TaskBody);
}

bool SaveSnapshotImage(Story& story, std::vector<uint8_t>& image, SnapshotOptions options) {
    return Save(story, image, options, StoryBody);
}

bool SaveSnapshotImage(Iteration& iteration, std::vector<uint8_t>& image, SnapshotOptions options) {
    return Save(iteration, image, options, IterationBody, kMeasureLargeBelow);
}

bool SaveSnapshotImage(Project& project, std::vector<uint8_t>& image, SnapshotOptions options) {
    return Save(project, image, options, ProjectBody, kMeasureLargeBelow);
}

// Runs the same project body as saving into a measuring archive, so the size includes encrypted
// rates exactly when the options keep them.
size_t MeasureSnapshotImage(Project& project, SnapshotOptions options) {
    auto measure = BinaryArchive::ForMeasuring();
    BinaryContext counting(*measure, true, kBinaryFormatVersion, false);
    counting.keepEncryptedRates = options.keepEncryptedRates;
    return ProjectBody(counting, project) ? measure->BytesWritten() : 0;
}

bool LoadSnapshotImage(Task& task, std::span<const uint8_t> image, SnapshotOptions options) {
    return Load(task, image, options, TaskBody);
}

bool LoadSnapshotImage(Story& story, std::span<const uint8_t> image, SnapshotOptions options) {
    return Load(story, image, options, StoryBody);
}

bool LoadSnapshotImage(Iteration& iteration, std::span<const uint8_t> image, SnapshotOptions options) {
    return Load(iteration, image, options, IterationBody);
}

bool LoadSnapshotImage(Project& project, std::span<const uint8_t> image, SnapshotOptions options) {
    return Load(project, image, options, ProjectBody);
}

bool SaveSnapshotImage(SnapshotKind kind, ModelObject& object, std::vector<uint8_t>& image,
                       SnapshotOptions options) {
    switch (kind) {
        case SnapshotKind::Task:
            // A failed cast returns false before the image is touched.
            return As<Task>(object) && SaveSnapshotImage(*As<Task>(object), image, options);
        case SnapshotKind::Story:
            return As<Story>(object) && SaveSnapshotImage(*As<Story>(object), image, options);
        case SnapshotKind::Iteration:
            return As<Iteration>(object) && SaveSnapshotImage(*As<Iteration>(object), image, options);
        case SnapshotKind::Project:
            return As<Project>(object) && SaveSnapshotImage(*As<Project>(object), image, options);
    }
    // Reached only for a kind value outside the four enumerators.
    return false;
}

bool LoadSnapshotImage(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> image,
                       SnapshotOptions options) {
    switch (kind) {
        case SnapshotKind::Task:
            return As<Task>(object) && LoadSnapshotImage(*As<Task>(object), image, options);
        case SnapshotKind::Story:
            return As<Story>(object) && LoadSnapshotImage(*As<Story>(object), image, options);
        case SnapshotKind::Iteration:
            return As<Iteration>(object) && LoadSnapshotImage(*As<Iteration>(object), image, options);
        case SnapshotKind::Project:
            return As<Project>(object) && LoadSnapshotImage(*As<Project>(object), image, options);
    }
    return false;
}

}  // namespace km
