#pragma once
// Where the export dialog finds the project whose selection path titles an
// export: the application's active project document.

namespace km {

void InstallExportTitleSource();

}  // namespace km
