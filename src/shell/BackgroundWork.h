#pragma once
// Long file work (reading or writing a large project) runs on a worker
// thread while the window keeps painting; the user's input waits until the
// work is done, so nothing the user does can meet a half-read document.

#include <functional>

namespace km {

// Runs work and returns its answer. From the window thread the event loop
// runs meanwhile, without user input; elsewhere work simply runs.
bool RunKeepingWindowsPainted(const std::function<bool()>& work);

// True while such work runs: closing the window, open requests from a
// second start and the idle checks wait for it.
bool IsBusyWithBackgroundWork();

}  // namespace km
