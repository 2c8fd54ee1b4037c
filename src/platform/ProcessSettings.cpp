/*
 * Resets the numeric locale to "C" and ignores SIGXFSZ, each for the whole process.
 */
#include "platform/ProcessSettings.h"

#include <clocale>
#include <csignal>

namespace km {

void KeepNumericLocaleC() {
    std::setlocale(LC_NUMERIC, "C");
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace km
