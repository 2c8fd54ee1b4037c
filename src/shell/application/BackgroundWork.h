#pragma once
// Long file work (reading or writing a large project) runs on a worker
// thread while the window keeps painting; the user's input waits until the
// work is done, so nothing the user does can meet a half-read document.

#include <chrono>
#include <functional>
#include <string>

namespace km {

// Runs work and returns its answer. From the window thread the event loop
// runs meanwhile, without user input; elsewhere work simply runs.
bool RunKeepingWindowsPainted(const std::function<bool()>& work);

// The same for work the user may stop (a server call): once it has run for
// progressDelay, a modal progress dialog names the activity and offers
// Cancel, which calls cancel; work must then end soon. The dialog's object
// name is kProgressDialogName.
void RunWithProgress(const std::u16string& activity, const std::function<void()>& cancel,
                     const std::function<void()>& work);
inline std::chrono::milliseconds progressDelay{500};
inline constexpr const char* kProgressDialogName = "backgroundProgress";

// True while such work runs: closing the window, open requests from a
// second start and the idle checks wait for it.
bool IsBusyWithBackgroundWork();

}  // namespace km
