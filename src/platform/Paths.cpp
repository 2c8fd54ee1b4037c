#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/PrivateFolder.h"

namespace km {

namespace {

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    // No home at all: a folder of the user's own in the temporary folder,
    // never the shared folder itself, where another user could make our
    // settings' folder first.
    const std::string own = PrivateTempFolderName();
    return MakePrivateFolder(own) ? own : std::string("/nonexistent");
}

// The XDG rule: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string XdgDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    std::string base = value && value[0] == '/' ? value : HomeDirectory() + "/" + fallback;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + kProductFolder;
}

}  // namespace

std::string UserDataDirectory() {
    return XdgDirectory("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigDirectory() {
    return XdgDirectory("XDG_CONFIG_HOME", ".config");
}

std::string ExecutableDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

std::string InstalledDataDirectory() {
    // KM_DATA_FROM_BIN comes from the install rules (cmake/KestrelmondeInstall.cmake),
    // so the program looks where they put the data.
    return (std::filesystem::path(ExecutableDirectory()) / KM_DATA_FROM_BIN).lexically_normal().string();
}

bool EnsureDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

}  // namespace km
