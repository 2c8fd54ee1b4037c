// Test entry point for suites that need a QApplication. The application is
// made when the tests start, not when CTest lists them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/undo/UndoGuard.h"
#include "platform/ProcessSettings.h"

#include <memory>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit reads every thread's dynamic TLS, and the
// runtime of this compiler crashes on an entry that the libraries of Qt's
// CUPS print-support plugin leave behind ("Tracer caught signal 11"), in
// about half the runs of a test that prints. The sanitizer run loads Qt's
// plugins from a folder that offers every kind but print support: Qt then
// prints through its own PDF engine, as it does on a machine without CUPS.
void LeaveOutPrintSupportPlugin() {
    static QTemporaryDir folder;
    if (!folder.isValid())
        return;
    for (const QString& path : QCoreApplication::libraryPaths()) {
        for (const QString& kind : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (kind != QLatin1String("printsupport"))
                QFile::link(path + '/' + kind, folder.path() + '/' + kind);
        }
    }
    QCoreApplication::setLibraryPaths({folder.path()});
}
#endif

class QtEnvironment : public ::testing::Environment {
public:
    QtEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        LeaveOutPrintSupportPlugin();
#endif
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // As the application does: the tests run under a German locale too.
        km::KeepNumericLocaleC();
    }
    void TearDown() override {
        app_.reset();
    }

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
