// The server client's tests start libcurl and libxml2 once, as the
// application does at start-up, and keep every options file they write in a
// folder of their own.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "core/XmlFile.h"
#include "server/NetworkLibrary.h"
#include "server/ServerTestTools.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The TLS test server may write to a client that already hung up.
    std::signal(SIGPIPE, SIG_IGN);
    km::test::TempDir home;
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    if (km::InitNetworkLibrary() != 0)
        return 1;
    km::InitXmlLibrary();
    const int result = RUN_ALL_TESTS();
    km::CleanupXmlLibrary();
    km::CleanupNetworkLibrary();
    return result;
}
