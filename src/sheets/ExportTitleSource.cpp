/*
 * Registers two callbacks with the export dialog; each looks up the running application and its
 * active document when it is called, not when it is installed.
 */
#include "sheets/ExportTitleSource.h"

#include "export/dialog/ExcelExportDlg.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/ProjectFileDialogs.h"

namespace km {

void InstallExportTitleSource() {
    ExcelExportDlg::SetActiveProjectSource([]() -> const Project* {
        KestrelmondeApp* app = KestrelmondeApp::Instance();
        // A document of another type, or no active document at all, yields null.
        auto* document = app ? dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()) : nullptr;
        return document ? &document->GetProject() : nullptr;
    });
    // The first export starts where the project files are, as the project
    // file dialogs do.
    ExcelExportDlg::SetStartFolderSource([]() -> QString {
        KestrelmondeApp* app = KestrelmondeApp::Instance();
        if (!app)
            return {};
        ShellDocument* document = app->Documents().ActiveDocument();
        // Without an active document, an empty path goes in beside the document manager's last
        // file path.
        return ProjectDialogFolder(document ? document->GetPathName() : u"", app->Documents().LastFilePath());
    });
}

}  // namespace km
