#pragma once
// libcurl's process-wide state: set up once at start, before any thread
// makes a server call, and released at exit.

namespace km {

// 0, or libcurl's error code.
int InitNetworkLibrary();
void CleanupNetworkLibrary();

}  // namespace km
