#include "shell/application/TaskGroup.h"

namespace km {

void TaskGroup::Run(std::function<void(std::stop_token)> task) {
    threads_.emplace_back([task = std::move(task)](std::stop_token stop) { task(stop); });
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
