/*
 * For the life of a PrivateUserFolders object, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR
 * point at owner-only folders under dir_; destruction restores each variable's earlier value or
 * its absence.
 */
#include "ShellTestSupport.h"

#include <QDir>

#include <cstdlib>

namespace km::test {

namespace {
const char* const kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
}

PrivateUserFolders::PrivateUserFolders() {
    for (const char* name : kVariables) {
        const char* old = std::getenv(name);
        // An unset variable is recorded as a marker string, so the destructor can unset it again
        // rather than set it empty.
        saved_.emplace_back(name, old ? old : "\x01");
        // Folders are named after the variable in lower case, e.g. XDG_RUNTIME_DIR becomes
        // xdg_runtime_dir.
        const QString folder = dir_.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
}

PrivateUserFolders::~PrivateUserFolders() {
    for (const auto& [name, value] : saved_) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace km::test
