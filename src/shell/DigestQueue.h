#pragma once
// The digest of a save's bytes made on a thread of its own, so that writing
// them need not wait for it: pieces are handed over as they are written and
// held until digested (a bounded amount: past it, Push waits).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Digests.h"

namespace km {

class DigestQueue {
public:
    DigestQueue();
    // Waits for the thread.
    ~DigestQueue();
    DigestQueue(const DigestQueue&) = delete;
    DigestQueue& operator=(const DigestQueue&) = delete;

    // Takes the bytes that follow all pushed so far.
    void Push(std::string&& bytes);
    // The digest of every byte pushed, once all are digested; ends the queue.
    std::string Finish();
    // The same without waiting here: the queue goes with the future, whose
    // end waits for it.
    static std::future<std::string> FinishLater(std::unique_ptr<DigestQueue> queue);

private:
    void Run();
    void Stop();

    Md5Stream md5_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    size_t held_ = 0;  // bytes waiting
    bool ended_ = false;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace km
