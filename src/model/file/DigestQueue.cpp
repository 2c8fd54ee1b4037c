#include "model/file/DigestQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace km {

namespace {
constexpr size_t kReadBlock = size_t{1} << 20;
}  // namespace

DigestQueue::DigestQueue(int fd) : fd_(fd) {
    failed_ = fd_ < 0;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: WrittenUpTo digests at once.
    }
}

DigestQueue::~DigestQueue() {
    Stop();
    if (fd_ >= 0)
        ::close(fd_);
}

void DigestQueue::WrittenUpTo(uint64_t end) {
    if (!thread_.joinable()) {
        failed_ = failed_ || !Digest(done_, end);
        done_ = end;
        return;
    }
    std::lock_guard lock(mutex_);
    end_ = end;
    changed_.notify_all();
}

std::string DigestQueue::Finish() {
    Stop();
    std::string digest = md5_.Finish();
    return failed_ ? std::string() : digest;
}

std::future<std::string> DigestQueue::FinishLater(std::unique_ptr<DigestQueue> queue) {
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
        uint64_t from = 0, to = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return ended_ || end_ > done_; });
            if (end_ == done_)
                return;
            from = done_;
            to = end_;
        }
        const bool read = !failed_ && Digest(from, to);
        std::lock_guard lock(mutex_);
        failed_ = failed_ || !read;
        done_ = to;
    }
}

bool DigestQueue::Digest(uint64_t from, uint64_t to) {
    if (fd_ < 0)
        return false;
    block_.resize(kReadBlock);
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(to - from, block_.size()));
        const ssize_t got = ::pread(fd_, block_.data(), want, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        md5_.Add(block_.data(), static_cast<size_t>(got));
        from += static_cast<uint64_t>(got);
    }
    return true;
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
