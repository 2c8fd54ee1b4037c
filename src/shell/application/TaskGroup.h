#pragma once
// The application's background tasks: each runs on its own thread and is
// asked to stop, then joined, when the group is waited for.

#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace km {

class TaskGroup {
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { Wait(); }

    // False when the system gives no thread: the task does not run.
    bool Run(std::function<void(std::stop_token)> task);
    // Asks every task to stop and waits until all have ended.
    void Wait();
    size_t Size() const { return threads_.size(); }

private:
    std::vector<std::jthread> threads_;
};

}  // namespace km
