/*
 * Feeds written bytes to an MD5 stream, either inline or through one worker thread. Add moves each
 * piece into a queue capped at kWaiting, and Run digests the pieces in the order they arrived. Run
 * hands each emptied buffer back for the writer's next Add. Stop sets ended_ and joins the thread,
 * so Finish reads md5_ only after every queued piece is in it.
 */
#include "model/file/DigestQueue.h"

#include <system_error>
#include <utility>

namespace km {

DigestQueue::DigestQueue(bool onThread) {
    if (!onThread)
        return;
    try {
        // If the thread cannot start, thread_ stays unjoinable, and every Add digests on the
        // caller's thread.
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Add digests at once.
    }
}

DigestQueue::~DigestQueue() {
    Stop();
}

void DigestQueue::Add(std::string& bytes) {
    if (!thread_.joinable()) {
        md5_.Add(bytes.data(), bytes.size());
        bytes.clear();
        return;
    }
    std::unique_lock lock(mutex_);
    // The writer blocks while kWaiting pieces are still undigested, which bounds the memory held.
    changed_.wait(lock, [&] { return waiting_.size() < kWaiting; });
    waiting_.push_back(std::move(bytes));
    bytes = std::string();
    if (!emptied_.empty()) {
        bytes.swap(emptied_.back());
        emptied_.pop_back();
    }
    changed_.notify_all();
}

std::string DigestQueue::Finish() {
    Stop();
    return md5_.Finish();
}

std::future<std::string> DigestQueue::FinishLater(std::unique_ptr<DigestQueue> queue) {
    // The shared copy in the lambda keeps the queue alive until the async Finish returns. If no
    // thread can be launched, the digest is computed here and handed over already set.
    std::shared_ptr<DigestQueue> shared = std::move(queue);
    try {
        return std::async(std::launch::async, [shared] { return shared->Finish(); });
    } catch (const std::system_error&) {
        std::promise<std::string> now;
        now.set_value(shared->Finish());
        return now.get_future();
    }
}

void DigestQueue::Run() {
    for (;;) {
        std::string piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return ended_ || !waiting_.empty(); });
            // Run returns only when ended_ is set and nothing is waiting, so pieces added before
            // Stop are still digested.
            if (waiting_.empty())
                return;
            piece.swap(waiting_.front());
            waiting_.erase(waiting_.begin());
            changed_.notify_all();
        }
        // Hashing happens outside the lock, so Add can queue the next piece meanwhile.
        md5_.Add(piece.data(), piece.size());
        piece.clear();
        std::lock_guard lock(mutex_);
        if (emptied_.size() < kWaiting)
            emptied_.push_back(std::move(piece));
    }
}

void DigestQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // Joining rather than detaching makes sure md5_ holds every byte before Finish reads it.
    if (thread_.joinable())
        thread_.join();
}

}  // namespace km
