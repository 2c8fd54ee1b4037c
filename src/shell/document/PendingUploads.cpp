#include "shell/document/PendingUploads.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <span>
#include <string>
#include <string_view>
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

// The GUIDs' bytes one after another, as their list is kept.
std::string GuidBytes(const std::vector<Guid>& guids) {
    std::string bytes;
    bytes.reserve(guids.size() * 16);
    for (const Guid& guid : guids) {
        const std::array<uint8_t, 16> b = guid.Bytes();
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

void InsertNamedDeleted(const Project& project, std::set<Guid>& guids) {
    std::vector<Guid> named;
    CollectDeleted(project, named);
    guids.insert(named.begin(), named.end());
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
// header). Where the copy stands on the server is left out: its revision,
// and the name the server lists it under, which a service may write into
// each copy it hands out. A rename there makes no revision, so an upload
// kept before it names the document otherwise than its stored copy does.
struct ContentText {
    std::string xml;
    std::vector<uint8_t> image;
    bool operator==(const ContentText&) const = default;
};

bool WriteContent(Project& project, ContentText& out) {
    const int64_t revision = std::exchange(project.serverTimestamp, 0);
    std::string listedName = std::exchange(project.serverDocumentName, {});
    const bool ok = XMLSerializer(&project).Text(false, out.xml) &&
                    SaveSnapshotImage(project, out.image, SnapshotOptions{.keepEncryptedRates = true});
    project.serverTimestamp = revision;
    project.serverDocumentName = std::move(listedName);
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
    // Kept before anything else changes: memory that runs out here leaves
    // every record as it was (or the first as pieces).
    Upload upload;
    upload.currentForm = currentForm;
    if (uploads_.empty()) {
        upload.whole = std::move(bytes);
    } else {
        if (!uploads_.front().whole.empty()) {
            Upload& first = uploads_.front();
            KeepAsPieces(first, first.whole);
            std::vector<uint8_t>().swap(first.whole);
        }
        KeepAsPieces(upload, bytes);
        std::vector<uint8_t>().swap(bytes);
    }
    try {
        // Without a record, every earlier upload was either refused or is
        // the base now: what counts as sent starts again from the base.
        if (uploads_.empty()) {
            sent_.clear();
            sentKnown_ = true;
            baseHeardAt_.reset();
            firstHeard_.clear();
            if (base) {
                InsertObjectGuids(*base, sent_);
                mentioned_.insert(sent_.begin(), sent_.end());
                InsertNamedDeleted(*base, mentioned_);
            }
        }
        const std::vector<Guid> objects = SortedObjectGuids(sent);
        for (const Guid& guid : objects) {
            if (sent_.insert(guid).second)
                upload.firstSent.push_back(guid);
            if (mentioned_.insert(guid).second)
                upload.firstMentioned.push_back(guid);
        }
        std::vector<Guid> named;
        CollectDeleted(sent, named);
        for (const Guid& guid : named) {
            if (mentioned_.insert(guid).second)
                upload.firstMentioned.push_back(guid);
        }
        upload.objects = store_.Store(GuidBytes(objects));
        upload.objectsKnown = true;
    } catch (const std::bad_alloc&) {
        // Which objects later uploads send first is unknown from here on.
        sentKnown_ = false;
        upload.objects = {};
        upload.objectsKnown = false;
    }
    try {
        uploads_.push_back(std::move(upload));
    } catch (const std::bad_alloc&) {
        // Not kept, and not sent: what it first sent is first sent by a
        // later one.
        Unrecord(upload);
        throw;
    }
}

void PendingUploads::KeepAsPieces(Upload& upload, std::span<const uint8_t> bytes) {
    ChunkStore::Writer writer(store_);
    bool readable = true;
    if (upload.currentForm)
        readable = XMLSerializer::ServerFormText(bytes, [&](std::string_view text) { writer.Add(text); });
    else
        writer.Add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    upload.content = writer.Finish();
    upload.readable = readable;
}

void PendingUploads::ForgetLatest() {
    if (uploads_.empty())
        return;
    Unrecord(uploads_.back());
    uploads_.pop_back();
    store_.Sweep();
}

void PendingUploads::SetLatestChangeCount(uint64_t count) {
    if (!uploads_.empty())
        uploads_.back().changeCount = count;
}

std::optional<uint64_t> PendingUploads::ChangeCountAt(size_t index) const {
    return index < uploads_.size() ? uploads_[index].changeCount : std::nullopt;
}

void PendingUploads::Unrecord(const Upload& upload) {
    for (const Guid& guid : upload.firstSent)
        sent_.erase(guid);
    for (const Guid& guid : upload.firstMentioned)
        mentioned_.erase(guid);
}

void PendingUploads::NoStoreAfter(Clock::time_point ended, Clock::duration within) {
    if (uploads_.empty())
        return;
    uploads_.back().ended = ended;
    uploads_.back().storeWithin = within;
}

void PendingUploads::HeardBase(Clock::time_point asked) {
    if (!baseHeardAt_ || *baseHeardAt_ < asked)
        baseHeardAt_ = asked;
    // Measured short: a wall clock set forward must not settle an upload
    // the service may still store.
    for (Upload& upload : uploads_)
        if (upload.ended && Clock::Shortest(*upload.ended, asked) > upload.storeWithin)
            upload.notStored = true;
}

PendingUploads::Clock::time_point PendingUploads::FirstHeard(int64_t revision, Clock::time_point at) {
    try {
        const auto [kept, added] = firstHeard_.emplace(revision, at);
        if (!added && at < kept->second)
            kept->second = at;
        return kept->second;
    } catch (const std::bad_alloc&) {
        return at;
    }
}

bool PendingUploads::AnyUnsettled() const {
    return std::any_of(uploads_.begin(), uploads_.end(),
                       [](const Upload& upload) { return !upload.notStored; });
}

void PendingUploads::Clear() {
    uploads_.clear();
    baseHeardAt_.reset();
    firstHeard_.clear();
    store_.Sweep();
    sent_.clear();
    sentKnown_ = true;
}

std::unique_ptr<Project> PendingUploads::ReadBack(size_t index) const {
    try {
        const Upload& upload = uploads_.at(index);
        std::vector<uint8_t> pieces;
        std::span<const uint8_t> bytes = upload.whole;
        if (bytes.empty()) {
            if (!upload.readable || upload.content.size == 0)
                return nullptr;
            // The current form's deflated pieces laid end to end make its
            // server form again.
            if (upload.currentForm) {
                XMLSerializer::StartServerForm(upload.content.size, pieces);
                store_.AppendZlib(upload.content, pieces);
            } else if (!store_.Read(upload.content, pieces)) {
                return nullptr;
            }
            bytes = pieces;
        }
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer;
        if (!ReadServerCopy(bytes, upload.currentForm, *project, serializer).ok)
            return nullptr;
        return project;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool PendingUploads::SameObjects(const Upload& upload, const std::vector<Guid>& sortedObjects) const {
    // A record whose objects are unknown may be any copy.
    return !upload.objectsKnown || store_.Equals(upload.objects, GuidBytes(sortedObjects));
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
            if (!SameObjects(uploads_[k], serverObjects))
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
        // An object held shows an upload that sent it. One named deleted
        // shows only the first upload that sent or named it, and nothing
        // if the window knew it before its uploads: the window names an
        // object it deletes before it ever sent it, an undo may bring it
        // back for a later upload to send first, and a copy in the older
        // form keeps the name of a deletion stored long before.
        std::set<Guid> held;
        InsertObjectGuids(serverCopy, held);
        const std::set<Guid> named(deletedNamed.begin(), deletedNamed.end());
        std::map<Guid, size_t> firstKnown;
        for (size_t k = 0; k < uploads_.size(); ++k)
            for (const Guid& guid : uploads_[k].firstMentioned)
                firstKnown.emplace(guid, k);
        std::optional<size_t> from;
        for (size_t k = uploads_.size(); k-- > 0 && (!from || *from < k);) {
            for (const Guid& guid : uploads_[k].firstSent) {
                if (held.contains(guid)) {
                    from = k;
                } else if (const auto known = firstKnown.find(guid); named.contains(guid) &&
                                                                     known != firstKnown.end() &&
                                                                     (!from || *from < known->second)) {
                    from = known->second;
                }
            }
        }
        return from;
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

PendingUploads::BuiltOn PendingUploads::PossiblyBuiltOn(const Project& serverCopy,
                                                        const std::vector<Guid>& deletedNamed,
                                                        std::optional<Heard> heard) const {
    BuiltOn possible = PossiblyBuiltOnAny(serverCopy, deletedNamed);
    // Whatever the outcome of the uploads, a store of one came after the
    // base was last heard, and nobody built on it by hand this soon.
    // Measured long: a suspend between the two must not make a colleague's
    // revision look too soon to be built on her store.
    const bool tooSoon = heard && baseHeardAt_ && Clock::Longest(*baseHeardAt_, heard->at) < heard->quickest;
    BuiltOn left{.base = possible.base, .uploads = {}};
    for (const size_t k : possible.uploads)
        if (!uploads_[k].notStored && !tooSoon)
            left.uploads.push_back(k);
    return left.base || !left.uploads.empty() ? left : possible;
}

PendingUploads::BuiltOn PendingUploads::PossiblyBuiltOnAny(const Project& serverCopy,
                                                           const std::vector<Guid>& deletedNamed) const {
    const std::optional<size_t> first = BuiltOnOrAfter(serverCopy, deletedNamed);
    BuiltOn all{.base = !first, .uploads = {}};
    for (size_t k = first.value_or(0); k < uploads_.size(); ++k)
        all.uploads.push_back(k);
    if (!sentKnown_)
        return all;
    try {
        const std::vector<Guid> held = SortedObjectGuids(serverCopy);
        // What existed before the oldest upload is the base's: what counts
        // as sent, less what the uploads sent first.
        std::set<Guid> before = sent_;
        for (const Upload& upload : uploads_)
            for (const Guid& guid : upload.firstSent)
                before.erase(guid);
        BuiltOn left{.base = all.base, .uploads = {}};
        for (size_t k = 0; k < uploads_.size(); ++k) {
            if (k >= first.value_or(0) && !LacksAnyOf(uploads_[k], held, before))
                left.uploads.push_back(k);
            before.insert(uploads_[k].firstSent.begin(), uploads_[k].firstSent.end());
        }
        if (left.base || !left.uploads.empty())
            return left;
    } catch (const std::bad_alloc&) {
    }
    return all;
}

bool PendingUploads::LacksAnyOf(const Upload& upload, const std::vector<Guid>& held,
                                const std::set<Guid>& before) const {
    std::vector<uint8_t> bytes;
    if (!upload.objectsKnown || !store_.Read(upload.objects, bytes))
        return false;
    std::vector<Guid> sent;
    sent.reserve(bytes.size() / 16);
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16)
        sent.push_back(Guid::FromBytes(bytes.data() + at));
    // The list is kept sorted.
    return std::any_of(held.begin(), held.end(), [&](const Guid& guid) {
        return before.contains(guid) && !std::binary_search(sent.begin(), sent.end(), guid);
    });
}

}  // namespace km
