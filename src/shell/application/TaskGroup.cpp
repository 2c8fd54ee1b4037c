#include "shell/application/TaskGroup.h"

#include <system_error>

namespace km {

bool TaskGroup::Run(std::function<void(std::stop_token)> task) {
    try {
        threads_.emplace_back([task = std::move(task)](std::stop_token stop) { task(stop); });
        return true;
    } catch (const std::system_error&) {
        // No thread to be had: the program goes on without this task.
        return false;
    }
}

void TaskGroup::Wait() {
    for (std::jthread& thread : threads_)
        thread.request_stop();
    for (std::jthread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}

}  // namespace km
