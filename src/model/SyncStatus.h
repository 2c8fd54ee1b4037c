#pragma once
// Where an object stands against the copy on the project server.

#include <cstdint>

namespace km {

enum SyncStatus : int32_t {
    SyncSynchronized = 0,
    SyncModified = 1,
    SyncNew = 2,
};

// Marking modified never demotes a new object: the server must still add it.
inline void RaiseToModified(SyncStatus& status) {
    if (status < SyncModified)
        status = SyncModified;
}

}  // namespace km
