/*
 * Implements the ordered work declared in OrderedWork.h. Worker threads claim piece indices in
 * rising order under one mutex, build each piece outside the lock and park it in that index's
 * slot. Meanwhile the caller waits on the same condition variable for each index in turn, takes
 * the piece, and hands its buffer back as room for a piece still to be made. A claim must lie
 * within window places past the last taken piece, so at most window pieces exist ahead of the
 * caller. Stop must be called before the threads are joined, and a worker's bad_alloc is thrown
 * again on the caller only after that join.
 */
#include "core/OrderedWork.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace km {

namespace {

class OrderedWork {
public:
    using Make = std::function<std::string(size_t, std::string&)>;

    OrderedWork(size_t count, OrderedWorkOptions options, const Make& make)
        : count_(count),
          window_(std::max<size_t>(options.window, 1)),
          make_(make),
          pieces_(count),
          ready_(count, false) {}

    // Worker: claims the next piece while it lies within the window.
    void Work() {
        for (;;) {
            size_t index = 0;
            std::string room;
            {
                std::unique_lock lock(mutex_);
                // Wakes on stop, when no pieces are left, or when the caller has taken enough.
                // With window 2 and taken_ 0, indices 0 and 1 may be claimed, and index 2 waits
                // until piece 0 is taken and taken_ becomes 1.
                changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taken_ + window_; });
                if (stop_ || next_ >= count_)
                    return;
                index = next_++;
                // Reuses a buffer the caller gave back, if there is one, so make builds in memory
                // that has already been touched.
                if (!spare_.empty()) {
                    room.swap(spare_.back());
                    spare_.pop_back();
                }
            }
            std::string piece;
            bool made = true;
            try {
                // make runs without the lock so that several pieces are built at once; only
                // bad_alloc is caught here.
                piece = make_(index, room);
            } catch (const std::bad_alloc&) {
                made = false;
            }
            std::lock_guard lock(mutex_);
            if (!made) {
                // Running out of memory stops all further claims; the caller's Wait sees stop_,
                // and RunOrderedWork turns outOfMemory_ into a thrown bad_alloc.
                outOfMemory_ = stop_ = true;
            } else {
                pieces_[index].swap(piece);
                ready_[index] = true;
            }
            changed_.notify_all();
        }
    }

    // Caller: waits for the piece at index; false when the work stopped.
    bool Wait(size_t index, std::string& piece) {
        std::unique_lock lock(mutex_);
        // A piece that became ready is still handed out after a stop; the result is false only
        // when the piece never arrived.
        changed_.wait(lock, [&] { return ready_[index] || stop_; });
        if (!ready_[index])
            return false;
        piece.swap(pieces_[index]);
        // Moving taken_ forward widens the window, so waiting workers are woken.
        taken_ = index + 1;
        changed_.notify_all();
        return true;
    }

    // Caller: a taken piece's memory, for a piece still to be made.
    void GiveBack(std::string& piece) {
        piece.clear();
        std::lock_guard lock(mutex_);
        // The buffer is kept only while pieces remain to be made and it holds memory. Otherwise
        // the swap with an empty string frees it now, rather than leaving it held until the next
        // take.
        if (next_ < count_ && piece.capacity() > 0)
            spare_.push_back(std::move(piece));
        std::string().swap(piece);
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }

    bool OutOfMemory() {
        std::lock_guard lock(mutex_);
        return outOfMemory_;
    }

private:
    const size_t count_;
    const size_t window_;
    // make_ is held by reference; the object lives only inside the RunOrderedWork call that owns
    // the function.
    const Make& make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pieces_;
    std::vector<bool> ready_;
    std::vector<std::string> spare_;  // never more than the pieces in flight
    // next_ is the next index to claim; taken_ is one past the last piece the caller took.
    size_t next_ = 0;
    size_t taken_ = 0;
    bool stop_ = false;
    bool outOfMemory_ = false;
};

bool RunOnCaller(size_t count, const OrderedWork::Make& make,
                 const std::function<bool(size_t, std::string&)>& take) {
    std::string room;
    // Single-threaded path: each taken piece, once emptied, becomes the room for the next make, so
    // one buffer serves every piece.
    for (size_t i = 0; i < count; ++i) {
        std::string piece = make(i, room);
        if (!take(i, piece))
            return false;
        piece.clear();
        room.swap(piece);
    }
    return true;
}

}  // namespace

bool RunOrderedWork(size_t count, OrderedWorkOptions options, const std::function<std::string(size_t)>& make,
                    const std::function<bool(size_t, std::string&)>& take) {
    // Adapts a make without room to the room form by ignoring the buffer.
    return RunOrderedWork(
        count, options, [&make](size_t i, std::string&) { return make(i); }, take);
}

bool RunOrderedWork(size_t count, OrderedWorkOptions options,
                    const std::function<std::string(size_t, std::string& room)>& make,
                    const std::function<bool(size_t, std::string&)>& take) {
    if (count == 0)
        return true;
    OrderedWork work(count, options, make);
    std::vector<std::thread> threads;
    // Starts between one worker and one per piece; if a thread fails to start, the ones already
    // running do the work.
    for (size_t k = 0; k < std::clamp<size_t>(options.workers, 1, count); ++k) {
        try {
            threads.emplace_back([&work] { work.Work(); });
        } catch (const std::system_error&) {
            break;  // as many as could be had
        }
    }
    if (threads.empty())
        return RunOnCaller(count, make, take);
    bool ok = true;
    std::string piece;
    try {
        for (size_t i = 0; ok && i < count; ++i) {
            // Stops at the first missing piece or refused take. GiveBack runs either way, so the
            // piece's memory is reused or freed.
            ok = work.Wait(i, piece) && take(i, piece);
            work.GiveBack(piece);
        }
    } catch (...) {
        // The workers use work, which lives on this stack, so they are stopped and joined before
        // the exception leaves.
        work.Stop();
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    work.Stop();
    for (std::thread& thread : threads)
        thread.join();
    // Checked after the join, so a worker's bad_alloc is thrown in place of the false that the
    // stopped Wait gave.
    if (work.OutOfMemory())
        throw std::bad_alloc();
    return ok;
}

}  // namespace km
