#pragma once
// Which tasks a sum counts.

#include <cstdint>

namespace km {

enum ScopeKind : int32_t {
    ScopeAll = 0,      // every task
    ScopeInitial = 1,  // tasks that are not change requests
    ScopeChanges = 2,  // change requests only
};

}  // namespace km
