#pragma once
// Makes the desktop know the project files: a MIME type for the three
// extensions (with the content signatures of the formats) and a desktop
// entry that opens them with this program. Both are installed for the user
// when missing; the user's own choice of default application is never
// touched. Failures are ignored, as the start-up goes on without them.

#include <QString>

namespace km {

struct FileTypeRegistrationResult {
    bool mimeWritten = false;
    bool desktopWritten = false;
};

// dataHome: the user's data folder ($XDG_DATA_HOME or ~/.local/share).
FileTypeRegistrationResult RegisterFileTypes(const QString& dataHome, const QString& executable,
                                             bool runUpdateTools = true);
QString DefaultDataHome();

constexpr const char* kProjectMimeType = "application/x-kestrelmonde-project";

}  // namespace km
