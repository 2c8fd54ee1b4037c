// The server dialogs' tests: libcurl and libxml2 started as the application
// starts them, the user's folders in a temporary one, and a QApplication
// made when the tests start, not when CTest lists them.
#include <gtest/gtest.h>
#include <QApplication>

#include <curl/curl.h>
#include <libxml/parser.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "server/ServerTestTools.h"

namespace {
class Environment : public ::testing::Environment {
public:
    explicit Environment(char** argv) : argv_(argv) {}
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
        curl_global_init(CURL_GLOBAL_ALL);
        xmlInitParser();
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        xmlCleanupParser();
        curl_global_cleanup();
    }

private:
    int argc_ = 1;
    char** argv_;
    km::test::TempDir home_;
    std::unique_ptr<QApplication> app_;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Environment(argv));
    return RUN_ALL_TESTS();
}
