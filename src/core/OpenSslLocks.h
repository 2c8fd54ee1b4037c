#pragma once
// Thread-safety set-up of the cryptographic library, called by the start-up
// after the HTTP library's set-up and by the exit routine after the
// background tasks have stopped.
//
// OpenSSL 1.1 and later lock internally and ignore locking callbacks, so
// the set-up only makes sure the library initialises itself once, on the
// main thread, before any background task can reach it.

namespace km {

bool SetupOpenSslLocks();
void CleanupOpenSslLocks();

}  // namespace km
