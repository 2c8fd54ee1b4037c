#pragma once
// The three-way merge of a project: base (the copy both sides started
// from), other (the file's or the server's copy now) and local (the
// document's project). Objects are paired by GUID level by level; values
// follow MergeValue's rule; the first conflict fails the whole merge and the
// result must then be thrown away. The three versions are never changed.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Guid.h"

namespace km {

class Task;

// The day records of a task: the rule per common day, then the tail rule,
// where a side's new day counts as untouched when it only repeats what the
// day resize put there.
bool MergeDayRecords(const Task& local, const Task& base, const Task& other, Task& result);

// Looks an object up by GUID in a list that is usually in the same order as
// the one being walked: the search starts at `hint` (the position after the
// previous find) and wraps, so a whole level costs one pass when the order
// is unchanged. Returns null when the GUID is missing.
template <typename T>
const T* FindByGuidFrom(const std::vector<std::shared_ptr<T>>& list, const Guid& guid, size_t& hint) {
    const size_t count = list.size();
    for (size_t step = 0; step < count; ++step) {
        const size_t i = (hint + step) % count;
        if (list[i]->id == guid) {
            hint = i + 1;
            return list[i].get();
        }
    }
    return nullptr;
}

}  // namespace km
