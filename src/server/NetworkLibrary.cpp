/*
 * Thin wrappers over libcurl's process-wide initialisation and cleanup.
 */
#include "server/NetworkLibrary.h"

#include <curl/curl.h>

namespace km {

int InitNetworkLibrary() {
    return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL));
}

void CleanupNetworkLibrary() {
    curl_global_cleanup();
}

}  // namespace km
