// The server client's tests start libcurl and libxml2 once, as the
// application does at start-up.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        return 1;
    xmlInitParser();
    const int result = RUN_ALL_TESTS();
    xmlCleanupParser();
    curl_global_cleanup();
    return result;
}
