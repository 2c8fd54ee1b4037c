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
#include <vector>

namespace km {

class Project;

class PendingUploads {
public:
    // Called on a worker thread before the upload goes out: keeps an image
    // of the content (not its revision or sync marks). Memory running out
    // only means that this upload will not be recognised.
    void Remember(const Project& sent);
    // A reply said whether the latest upload was stored: whatever it said,
    // it is no longer unknown.
    void ForgetLatest();
    // A reply confirmed a stored upload: the server holds the document's
    // content, so nothing earlier needs recognising any more.
    void Clear() { images_.clear(); }
    bool Empty() const { return images_.empty(); }
    // True when the server's copy holds exactly one of the uploads kept.
    bool Holds(const Project& serverCopy) const;

    // A few unconfirmed saves in a row are kept; older ones are dropped.
    static constexpr size_t kMaxKept = 4;

private:
    std::deque<std::vector<uint8_t>> images_;
};

}  // namespace km
