#pragma once
// Where the program and the user's files live: the stand-ins for the local
// application-data folder, the profile's folder and the program's folder.
// Paths are UTF-8 and have no trailing slash.

#include <string>

namespace km {

constexpr const char* kProductFolder = "Kestrelmonde";

// $XDG_DATA_HOME/Kestrelmonde, else ~/.local/share/Kestrelmonde.
std::string UserDataDirectory();
// $XDG_CONFIG_HOME/Kestrelmonde, else ~/.config/Kestrelmonde.
std::string UserConfigDirectory();
// The folder that holds the running executable.
std::string ExecutableDirectory();
// The read-only data installed with the program (language files and the
// like): share/kestrelmonde beside the executable's bin folder, as the
// install rules lay it out.
std::string InstalledDataDirectory();
// Creates the folder and its missing parents; true when it exists afterwards.
bool EnsureDirectory(const std::string& path);

}  // namespace km
