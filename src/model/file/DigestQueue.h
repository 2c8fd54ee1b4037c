#pragma once
// The digest of a save's bytes made from the bytes as they are written,
// never read back from the file: on a thread of its own when the machine
// has a core idle for it, so that the writing need not wait, else by the
// writer as it writes. The bytes handed over are digested in their own
// buffer; a buffer digested comes back emptied, with its room, for the
// writer's next piece, so a save asks for no more memory than before.

#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Digests.h"

namespace km {

class DigestQueue {
public:
    // onThread: digest on a thread of its own (without one to be had, the
    // writer digests).
    explicit DigestQueue(bool onThread);
    // Waits for the thread.
    ~DigestQueue();
    DigestQueue(const DigestQueue&) = delete;
    DigestQueue& operator=(const DigestQueue&) = delete;

    // Takes the bytes just written, which follow those taken before, and
    // leaves in their place an empty buffer (with room, where one has come
    // back) for the next piece.
    void Add(std::string& bytes);
    // The digest of every byte taken, once all are digested; ends the
    // queue. Empty when the digest failed.
    std::string Finish();
    // The same without waiting here: the queue goes with the future, whose
    // end waits for it.
    static std::future<std::string> FinishLater(std::unique_ptr<DigestQueue> queue);

private:
    void Run();
    void Stop();

    // Pieces handed over and not yet digested, at most: more would make the
    // writer hold more text than it did.
    static constexpr size_t kWaiting = 2;

    Md5Stream md5_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> waiting_;  // in the order written
    std::vector<std::string> emptied_;  // digested buffers, for the writer
    bool ended_ = false;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace km
