#pragma once
// Pieces made side by side and taken one after another in their order: a
// large file's text is built by several threads while the caller writes
// what is ready. Only a window of pieces ahead of the one being taken is
// ever made, so memory stays bounded however many pieces there are.

#include <cstddef>
#include <functional>
#include <string>

namespace km {

struct OrderedWorkOptions {
    size_t workers = 1;  // threads that make pieces (the caller only takes)
    size_t window = 2;   // pieces made ahead of the next to take, at most
};

// make(i) runs on a worker for every i in [0, count), in any order and
// only ever reading shared state; take(i, piece) runs on the caller in
// order of i and may consume the piece. Stops at the first take that
// answers false (then false). std::bad_alloc in make ends the work and is
// thrown again on the caller. Without threads to be had, the caller makes
// the pieces itself.
bool RunOrderedWork(size_t count, OrderedWorkOptions options, const std::function<std::string(size_t)>& make,
                    const std::function<bool(size_t, std::string&)>& take);

// The same, with make(i, room) given the memory of a piece already taken
// (emptied, its capacity kept; empty with none at first) to build the next
// piece in: large pieces then reuse a few buffers instead of each asking
// for fresh memory, whose first touch costs more than the writing itself.
bool RunOrderedWork(size_t count, OrderedWorkOptions options,
                    const std::function<std::string(size_t, std::string& room)>& make,
                    const std::function<bool(size_t, std::string&)>& take);

}  // namespace km
