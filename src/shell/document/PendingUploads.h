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
#include <memory>
#include <vector>

namespace km {

class Project;

class PendingUploads {
public:
    // The image kept of an upload: its content, not its revision or sync
    // marks. Only reading the project, it may be made on a worker while the
    // upload itself is written. Empty when memory ran out, which only means
    // that this upload will not be recognised.
    static std::vector<uint8_t> ImageOf(const Project& sent);
    // Keeps the image of an upload before it goes out.
    void Keep(std::vector<uint8_t> image);
    // A reply said whether the latest upload was stored: whatever it said,
    // it is no longer unknown.
    void ForgetLatest();
    // A reply confirmed a stored upload: the server holds the document's
    // content, so nothing earlier needs recognising any more.
    void Clear() { images_.clear(); }
    bool Empty() const { return images_.empty(); }
    // True when the server's copy holds exactly one of the uploads kept.
    bool Holds(const Project& serverCopy) const;
    // The newest kept upload that the server's copy was built on, read back
    // as a merge base; null when none shows it (or memory ran out). `base`
    // is the revision every kept upload was made against. Shown by either
    // of two things:
    // - the copy holds an iteration, story or task that this upload was the
    //   first to send (by its GUID, new to the base and to every earlier
    //   upload kept): nobody else can have it, so a revision built on the
    //   upload, or on a later one of this document's, was stored;
    // - the copy holds every change the upload made against `base`: then
    //   the upload is as sound a base as `base`, and sounder where the user
    //   has since changed again what it changed.
    // A base the copy was not built on would show the copy's side as undoing
    // the upload's changes, and the merge would follow it: neither test
    // lets such an upload through.
    std::unique_ptr<Project> BuiltOn(const Project& serverCopy, const Project& base) const;

    // A few unconfirmed saves in a row are kept; older ones are dropped.
    static constexpr size_t kMaxKept = 4;

private:
    std::deque<std::vector<uint8_t>> images_;
};

}  // namespace km
