#pragma once
// Independent pieces of one job done on a few threads at once: a large
// project's iterations are copied side by side, since most of a copy's time
// goes to the first touch of its fresh memory, which threads do in
// parallel.

#include <cstddef>
#include <functional>

namespace km {

// Runs work(i) once for every i in [0, count), on up to `threads` threads
// (the caller's among them), and returns when all are done. std::bad_alloc
// in any piece stops the pieces not yet begun and is thrown again here.
// Without threads to be had, the caller does every piece itself.
void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)>& work);

}  // namespace km
