#pragma once
// What the document sent to the server while no reply has said whether it
// was stored. A reply can be lost after the server stored the upload; the
// server then holds a revision that is the document's own work, and the
// next save meets it as "a newer revision by the same user". Comparing the
// server's copy with what was sent tells this apart from another client's
// save, so the document can take the revision without a merge question.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/ChunkStore.h"
#include "platform/ElapsedClock.h"
#include "platform/Guid.h"

namespace km {

class Project;

class PendingUploads {
public:
    // Gaps are weighed on a clock that counts a suspend and a paused
    // machine (ElapsedClock.h): each rule believes the reading that keeps
    // an upload of hers possible, so that a gap misread never drops one.
    using Clock = ElapsedClock;

    // The GUIDs of the project's iterations, stories and tasks in project
    // order.
    static std::vector<Guid> ObjectGuids(const Project& project);

    // Keeps an upload before it goes out: `bytes` is the server's whole form
    // of the project `sent` in the form the upload is in (a current-form
    // upload is exactly what goes out; the older form's upload holds only
    // the changed objects, which the server puts in place of its own, so
    // the whole project is kept for it). `base`, the revision the upload
    // was made against (null: none), and every upload kept since tell which
    // iterations, stories and tasks this one was the first to send.
    // Throws std::bad_alloc when memory runs out before the upload is kept:
    // nothing changes then, and the upload must not go out, since it could
    // not be recognised on the server.
    void Keep(std::vector<uint8_t> bytes, bool currentForm, const Project& sent, const Project* base);
    // The reply to the latest upload said that the server did not store it
    // (the service's refusal or fault, or no server reached): it leaves no
    // record, and what it first sent may be first sent by a later one.
    void ForgetLatest();
    // The latest upload's call ended at `ended` without the service's
    // reply, and no store of it can come later than `within` after that.
    void NoStoreAfter(Clock::time_point ended, Clock::duration within);
    // The server still held the revision the uploads were made against when
    // it was asked at `asked`: every upload no store of which can come after
    // that was not stored. Its record stays, so that a store of it that
    // comes after all is still recognised as the user's own (HeldIndex), but
    // it is no longer a base a copy may have been built on (PossiblyBuiltOn).
    // The latest such moment is kept: a store of any upload came after it.
    void HeardBase(Clock::time_point asked);
    bool LatestNotStored() const { return !uploads_.empty() && uploads_.back().notStored; }
    std::optional<Clock::time_point> BaseHeardAt() const { return baseHeardAt_; }
    // A newer revision was known to be on the server at `at` (an answer
    // named its number, or its copy was read): the earliest such moment
    // since the uploads, whoever heard it (the watcher's thread may have
    // heard it while the window was held). What counts for it is how soon
    // it came after the base was heard, not when the window got round to
    // reading it.
    Clock::time_point FirstHeard(int64_t revision, Clock::time_point at);
    // Some upload's outcome is still unknown.
    bool AnyUnsettled() const;
    // A reply confirmed a stored upload, or the server's revision told which
    // one it holds: nothing earlier needs recognising any more.
    void Clear();
    bool Empty() const { return uploads_.empty(); }
    size_t Count() const { return uploads_.size(); }
    // The document's change count (ShellDocument::ChangeCount) when the
    // latest upload was built, and that of the upload at `index` (0: the
    // oldest; none when not given): a document that has not changed since
    // the upload the server turns out to hold has nothing unsaved.
    void SetLatestChangeCount(uint64_t count);
    std::optional<uint64_t> ChangeCountAt(size_t index) const;
    // The kept upload (0: the oldest) read back as a server copy of it is
    // read; null when it cannot be (memory ran out).
    std::unique_ptr<Project> ReadBack(size_t index) const;
    // The kept upload (0: the oldest) that the server's copy holds exactly,
    // in everything either form of the project holds; none when it holds
    // none of them. Only a copy stored under the user's own login may be
    // taken for one: a colleague can make the same change.
    std::optional<size_t> HeldIndex(const Project& serverCopy) const;
    bool Holds(const Project& serverCopy) const { return HeldIndex(serverCopy).has_value(); }
    // The oldest kept upload that the server's copy may have been built on,
    // when what the copy holds shows that it was built on one of them: an
    // iteration, story or task that the upload was the first to send (by its
    // GUID, new to the base and to every upload before it) which the copy
    // holds, or that it sent, first sent or named deleted by this or an
    // earlier upload and never known to the document before them, which the
    // copy names among its deleted objects (`deletedNamed`). Nobody else can
    // have it, so the copy was built on that upload (or the one that first
    // named it) or a later one. None when nothing shows it: the copy may
    // then have been built on the base before the uploads too. An object
    // the copy lacks shows
    // nothing (a colleague may have deleted it and stored again), nor do
    // equal values (he may have made the same change).
    std::optional<size_t> BuiltOnOrAfter(const Project& serverCopy,
                                         const std::vector<Guid>& deletedNamed) const;
    // Every base the server's copy may have been built on: the revision
    // before the uploads unless BuiltOnOrAfter rules it out, and the kept
    // uploads (by index, oldest first) from that one on, less each that
    // lacked an iteration, story or task which existed before it (in the
    // base, or first sent by an earlier upload) and which the copy holds:
    // nobody else has that GUID, so a copy built on that upload cannot hold
    // it. Where that would leave none, what BuiltOnOrAfter leaves. Less,
    // then, each upload settled as not stored, unless that would leave none:
    // the copy then shows that one was stored after all.
    // `heard`, when given, is when a reply showed the copy, and `quickest`
    // the least time a person takes to store on top of a revision: a copy
    // shown within that time of the last hearing of the revision before
    // the uploads was built on no upload whose store came after that
    // hearing, which is every one; they are left out as a settled one is.
    struct BuiltOn {
        bool base = true;
        std::vector<size_t> uploads;
    };
    struct Heard {
        Clock::time_point at;
        Clock::duration quickest;
    };
    BuiltOn PossiblyBuiltOn(const Project& serverCopy, const std::vector<Guid>& deletedNamed,
                            std::optional<Heard> heard = std::nullopt) const;

private:
    // However many saves fail, every upload that may be stored is kept:
    // one that may be the server's copy is never let go. A run of uploads
    // of one project differs little from one to the next, so each is kept
    // as pieces shared with the others (ChunkStore.h): the current form as
    // the XML text its bytes inflate to, the older form as its bytes.
    struct Upload {
        // While it is the only record, the bytes as handed over: most saves
        // are answered before another is kept, and cutting a large
        // project's upload into pieces takes longer than keeping it whole.
        // The next upload kept turns it into pieces.
        std::vector<uint8_t> whole;
        ChunkStore::Sequence content;
        // False when the bytes sent did not inflate: no server copy of them
        // reads either.
        bool readable = true;
        bool currentForm = true;
        std::vector<Guid> firstSent;
        // What it was the first to send or to name deleted.
        std::vector<Guid> firstMentioned;
        // Every iteration, story and task it holds, in order, as the bytes
        // of their GUIDs: a copy with other objects is not this upload,
        // told without reading it back. Unknown where memory ran out; an
        // upload of a project without iterations holds none.
        ChunkStore::Sequence objects;
        bool objectsKnown = false;
        // When its call ended and how long after that a store of it may
        // come; none: no bound is known.
        std::optional<Clock::time_point> ended;
        Clock::duration storeWithin{};
        // Settled as not stored: the server was heard to hold the revision
        // it was made against after noStoreAfter.
        bool notStored = false;
        std::optional<uint64_t> changeCount;
    };
    BuiltOn PossiblyBuiltOnAny(const Project& serverCopy, const std::vector<Guid>& deletedNamed) const;
    // What the upload was the first to send or mention is no longer so.
    void Unrecord(const Upload& upload);
    // Throws std::bad_alloc, leaving the upload as it was.
    void KeepAsPieces(Upload& upload, std::span<const uint8_t> bytes);
    bool SameObjects(const Upload& upload, const std::vector<Guid>& sortedObjects) const;
    // Whether the upload lacked one of `held` that existed before it
    // (`before`); false when its objects are unknown.
    bool LacksAnyOf(const Upload& upload, const std::vector<Guid>& held, const std::set<Guid>& before) const;

    ChunkStore store_;
    std::deque<Upload> uploads_;
    // When the server was last asked and found holding the revision the
    // uploads were made against.
    std::optional<Clock::time_point> baseHeardAt_;
    std::map<int64_t, Clock::time_point> firstHeard_;
    // Every object sent since the base by an upload that may be stored,
    // and the base's own.
    std::set<Guid> sent_;
    // Every object a base held or named deleted, or an upload sent or
    // named, since the document was opened: an undo can bring back an
    // object deleted before the base, whose name a copy in the older form
    // keeps, and only one never known before shows an upload.
    std::set<Guid> mentioned_;
    bool sentKnown_ = true;
};

}  // namespace km
