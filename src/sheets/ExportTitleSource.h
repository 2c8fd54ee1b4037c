#pragma once
// Where the export dialog finds the project whose selection path titles an
// export, the application's active project document, and the folder where
// the user's project files are, where a first export starts.

namespace km {

void InstallExportTitleSource();

}  // namespace km
