/*
 * Feeds pushed byte strings to an MD5 stream on a worker thread. Push and Run share a deque
 * guarded by one mutex and condition variable, and held_ counts queued bytes so that Push blocks
 * once 32 MiB are waiting. Stop sets ended_, and Run drains every queued piece before it returns,
 * so the digest from Finish covers all bytes pushed.
 */
#include "shell/DigestQueue.h"

#include <system_error>
#include <utility>

namespace km {

namespace {
// Enough for the digest to lag a little behind the writes, little beside a
// large project's text.
constexpr size_t kMaxHeld = size_t{32} << 20;
}  // namespace

DigestQueue::DigestQueue() {
    try {
        // If the thread cannot start, thread_ stays unjoinable and Push digests on the caller's
        // thread.
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Push digests at once.
    }
}

DigestQueue::~DigestQueue() {
    Stop();
}

void DigestQueue::Push(std::string&& bytes) {
    if (!thread_.joinable()) {
        md5_.Add(bytes.data(), bytes.size());
        return;
    }
    std::unique_lock lock(mutex_);
    // The check comes before adding, so a single piece larger than the limit still passes once the
    // queue is below it.
    changed_.wait(lock, [&] { return held_ < kMaxHeld; });
    held_ += bytes.size();
    pieces_.push_back(std::move(bytes));
    changed_.notify_all();
}

std::string DigestQueue::Finish() {
    Stop();
    return md5_.Finish();
}

std::future<std::string> DigestQueue::FinishLater(std::unique_ptr<DigestQueue> queue) {
    std::shared_ptr<DigestQueue> shared = std::move(queue);
    try {
        // The shared pointer keeps the queue alive inside the task; if no thread can be started,
        // the digest is made here and handed back as a ready future.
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
            changed_.wait(lock, [&] { return ended_ || !pieces_.empty(); });
            if (pieces_.empty())
                return;
            piece.swap(pieces_.front());
            pieces_.pop_front();
        }
        // Digesting outside the lock lets Push keep queueing meanwhile; the notify wakes a waiting
        // Push once bytes are freed.
        md5_.Add(piece.data(), piece.size());
        std::lock_guard lock(mutex_);
        held_ -= piece.size();
        changed_.notify_all();
    }
}

void DigestQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

}  // namespace km
