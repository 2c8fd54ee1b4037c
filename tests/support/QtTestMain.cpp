// Test entry point for suites that need a QApplication. The application is
// made when the tests start, not when CTest lists them.
#include <gtest/gtest.h>
#include <QApplication>

#include "model/undo/UndoGuard.h"
#include "platform/ProcessSettings.h"

#include <memory>
#include <string>

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    QtEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // As the application does: the tests run under a German locale too.
        km::KeepNumericLocaleC();
    }
    void TearDown() override { app_.reset(); }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every window test fails when a command leaves an undo step that no
    // longer applies; the message names the command.
    km::SetUndoGuardReport([](const std::string& message) { ADD_FAILURE() << message; });
    static int qtArgc = 1;
    ::testing::AddGlobalTestEnvironment(new QtEnvironment(qtArgc, argv));
    return RUN_ALL_TESTS();
}
