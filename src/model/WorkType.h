#pragma once

#include <cstdint>
#include <string>

namespace km {

struct WorkType {
    std::string name;       // UTF-8
    int32_t trackable = 0;  // shown as "Task assignable"

    bool operator==(const WorkType&) const = default;
};

}  // namespace km
