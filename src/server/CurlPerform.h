#pragma once
// Runs one libcurl transfer that the user can stop. libcurl looks at its
// progress callback only about once a second while a server is silent;
// here a stop request wakes the transfer's wait at once and ends it.

#include <curl/curl.h>

#include <stop_token>

namespace km {

// As curl_easy_perform; CURLE_ABORTED_BY_CALLBACK once stop is requested.
CURLcode PerformStoppable(CURL* curl, const std::stop_token& stop);

}  // namespace km
