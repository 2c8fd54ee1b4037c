/*
 * Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at fresh subfolders of one temporary
 * directory for as long as the object lives. On destruction it gives each variable back its
 * earlier value, or unsets it if it had none.
 */
#pragma once
// Profile, options and the instance socket in folders of the test's own,
// for tests that start the whole application.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace km::test {

class UserFolders {
public:
    UserFolders() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            // Each subfolder is named after its variable in lower case, so Path("xdg_config_home")
            // names the config folder.
            const QString folder = dir_.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(folder);
            // Owner-only access, as the XDG rules ask of a runtime directory.
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv(name, folder.toLocal8Bit().constData(), 1);
        }
    }
    ~UserFolders() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

private:
    QTemporaryDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace km::test
