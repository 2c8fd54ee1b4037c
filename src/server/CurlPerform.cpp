/*
 * Runs a libcurl transfer with curl_easy_perform when no stop can come. Otherwise it drives the
 * handle through a multi handle, polling at most kPollMs at a time. A stop callback wakes the poll
 * so a stop request ends the loop at once.
 */
#include "server/CurlPerform.h"

#include <memory>

namespace km {

namespace {

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The wait between looks at the transfer when nothing wakes it.
constexpr int kPollMs = 1000;

}  // namespace

CURLcode PerformStoppable(CURL* curl, const std::stop_token& stop) {
    if (!stop.stop_possible())
        return curl_easy_perform(curl);
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    // This result stays when the loop ends on a stop before libcurl reports the transfer done.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        // curl_multi_wakeup may be called from any thread.
        std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
        int running = 1;
        while (running && !stop.stop_requested()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                running = 0;
                break;
            }
            if (running && curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                running = 0;
            }
        }
        int left = 0;
        // The DONE message for this handle carries the transfer's own result.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                result = message->data.result;
        }
    }
    // The stop callback is already gone here, and the easy handle is detached before the multi
    // handle is cleaned up on return.
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

}  // namespace km
