#include "shell/document/PendingUploads.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinarySnapshot.h"
#include "model/merge/Merger.h"
#include "model/xml/XMLSerializer.h"
#include "shell/document/ServerProjectLoad.h"

namespace km {

namespace {

std::vector<Guid> SortedObjectGuids(const Project& project) {
    std::vector<Guid> guids = PendingUploads::ObjectGuids(project);
    std::sort(guids.begin(), guids.end());
    return guids;
}

void InsertObjectGuids(const Project& project, std::set<Guid>& guids) {
    for (const auto& iteration : project.iterations) {
        guids.insert(iteration->id);
        for (const auto& story : iteration->stories) {
            guids.insert(story->id);
            for (const auto& task : story->tasks)
                guids.insert(task->id);
        }
    }
}

// What the two forms write of a project, side by side: the XML text holds
// what the older form cannot (e-mail addresses, work types, rates), the
// binary image what the XML text cannot (any character, the older form's
// header). Where the copy stands on the server is left out.
struct ContentText {
    std::string xml;
    std::vector<uint8_t> image;
    bool operator==(const ContentText&) const = default;
};

bool WriteContent(Project& project, ContentText& out) {
    const int64_t revision = std::exchange(project.serverTimestamp, 0);
    const bool ok = XMLSerializer(&project).Text(false, out.xml) &&
                    SaveSnapshotImage(project, out.image, SnapshotOptions{.keepEncryptedRates = true});
    project.serverTimestamp = revision;
    return ok;
}

}  // namespace

std::vector<Guid> PendingUploads::ObjectGuids(const Project& project) {
    std::vector<Guid> guids;
    for (const auto& iteration : project.iterations) {
        guids.push_back(iteration->id);
        for (const auto& story : iteration->stories) {
            guids.push_back(story->id);
            for (const auto& task : story->tasks)
                guids.push_back(task->id);
        }
    }
    return guids;
}

void PendingUploads::Keep(std::vector<uint8_t> bytes, bool currentForm, const Project& sent,
                          const Project* base) {
    Upload upload{.bytes = std::move(bytes), .currentForm = currentForm, .firstSent = {}, .objects = {}};
    try {
        // Without a record, every earlier upload was either refused or is
        // the base now: what counts as sent starts again from the base.
        if (uploads_.empty()) {
            sent_.clear();
            sentKnown_ = true;
            if (base)
                InsertObjectGuids(*base, sent_);
        }
        upload.objects = SortedObjectGuids(sent);
        for (const Guid& guid : upload.objects) {
            if (sent_.insert(guid).second)
                upload.firstSent.push_back(guid);
        }
    } catch (const std::bad_alloc&) {
        // Which objects later uploads send first is unknown from here on.
        sentKnown_ = false;
    }
    keptBytes_ += upload.bytes.size();
    uploads_.push_back(std::move(upload));
    while (uploads_.size() > 1 && (uploads_.size() > kMaxKept || keptBytes_ > kMaxKeptBytes))
        DropOldest();
}

void PendingUploads::DropOldest() {
    // What it first sent stays in sent_: a later upload that sends the same
    // objects is not the one that brought them to the server.
    keptBytes_ -= uploads_.front().bytes.size();
    uploads_.pop_front();
}

void PendingUploads::ForgetLatest() {
    if (uploads_.empty())
        return;
    for (const Guid& guid : uploads_.back().firstSent)
        sent_.erase(guid);
    keptBytes_ -= uploads_.back().bytes.size();
    uploads_.pop_back();
}

void PendingUploads::Clear() {
    uploads_.clear();
    keptBytes_ = 0;
    sent_.clear();
    sentKnown_ = true;
}

std::unique_ptr<Project> PendingUploads::ReadBack(size_t index) const {
    try {
        const Upload& upload = uploads_.at(index);
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer;
        if (upload.bytes.empty() ||
            !ReadServerCopy(upload.bytes, upload.currentForm, *project, serializer).ok)
            return nullptr;
        return project;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::optional<size_t> PendingUploads::HeldIndex(const Project& serverCopy) const {
    try {
        const std::vector<Guid> serverObjects = SortedObjectGuids(serverCopy);
        std::unique_ptr<Project> server;
        ContentText serverContent;
        for (size_t k = uploads_.size(); k-- > 0;) {
            // Reading back a large project takes a while: one that holds
            // other objects is told apart at once. A record whose objects
            // are unknown is read back.
            if (!uploads_[k].objects.empty() && uploads_[k].objects != serverObjects)
                continue;
            std::unique_ptr<Project> upload = ReadBack(k);
            if (!upload)
                continue;
            if (!server) {
                // Writing the image empties the selection: a copy is written,
                // synchronized and not new as the copy read back is.
                server = Merger::CopyForBase(serverCopy);
                if (!server || !WriteContent(*server, serverContent))
                    return std::nullopt;
            }
            ContentText uploadContent;
            if (WriteContent(*upload, uploadContent) && uploadContent == serverContent)
                return k;
        }
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

std::optional<size_t> PendingUploads::BuiltOnOrAfter(const Project& serverCopy,
                                                     const std::vector<Guid>& deletedNamed) const {
    if (!sentKnown_)
        return std::nullopt;
    try {
        std::set<Guid> evidence(deletedNamed.begin(), deletedNamed.end());
        InsertObjectGuids(serverCopy, evidence);
        for (size_t k = uploads_.size(); k-- > 0;) {
            const std::vector<Guid>& first = uploads_[k].firstSent;
            if (std::any_of(first.begin(), first.end(), [&](const Guid& g) { return evidence.contains(g); }))
                return k;
        }
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

}  // namespace km
