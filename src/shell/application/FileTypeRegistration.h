#pragma once
// Makes the desktop know the project files when the program runs from its
// build folder: a MIME type for the three extensions (with the content
// signatures of the formats) and a desktop entry that opens them with this
// program. Both are the files an install puts in place (resources/desktop);
// they are written for the user when missing, and not at all when an
// installed copy of the entry is present. The user's own choice of default
// application is never touched. Failures are ignored, as the start-up goes
// on without them.

#include <QString>
#include <QStringList>

namespace km {

struct FileTypeRegistrationResult {
    bool mimeWritten = false;
    bool desktopWritten = false;
};

// The name of the desktop entry, the MIME package, the icon and the
// metainfo, as installed.
constexpr const char* kApplicationId = "net.kestrelmonde.Kestrelmonde";
constexpr const char* kProjectMimeType = "application/x-kestrelmonde-project";

// The data folders an installed entry is looked for in: the share folder of
// the program's own prefix, then the system's ($XDG_DATA_DIRS).
QStringList InstalledDataFolders();

// dataHome: the user's data folder ($XDG_DATA_HOME or ~/.local/share).
FileTypeRegistrationResult RegisterFileTypes(const QString& dataHome, const QString& executable,
                                             bool runUpdateTools = true,
                                             const QStringList& installedFolders = InstalledDataFolders());
QString DefaultDataHome();

}  // namespace km
