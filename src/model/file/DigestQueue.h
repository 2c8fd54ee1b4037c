#pragma once
// The digest of a save's bytes made on a thread of its own, so that writing
// them need not wait for it: the thread reads back what the file holds so
// far (from the system's cache) while more is written, and no piece of the
// text is held for it.

#include <condition_variable>
#include <cstdint>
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
    // fd: a descriptor of the file being written from its start, which the
    // queue closes (-1: the digest fails). The writer's own may be closed
    // before the queue is done.
    explicit DigestQueue(int fd);
    // Waits for the thread.
    ~DigestQueue();
    DigestQueue(const DigestQueue&) = delete;
    DigestQueue& operator=(const DigestQueue&) = delete;

    // The file's first `end` bytes are written.
    void WrittenUpTo(uint64_t end);
    // The digest of every byte written, once all are digested; ends the
    // queue. Empty when the file could not be read back.
    std::string Finish();
    // The same without waiting here: the queue goes with the future, whose
    // end waits for it.
    static std::future<std::string> FinishLater(std::unique_ptr<DigestQueue> queue);

private:
    void Run();
    void Stop();
    // Digests [from, to); false when the file would not give those bytes.
    bool Digest(uint64_t from, uint64_t to);

    int fd_ = -1;
    Md5Stream md5_;
    std::vector<char> block_;  // what was read back, digested next
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t end_ = 0;   // written so far
    uint64_t done_ = 0;  // digested so far
    bool failed_ = false;
    bool ended_ = false;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace km
