#include "sheets/ExportTitleSource.h"

#include "export/dialog/ExcelExportDlg.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

void InstallExportTitleSource() {
    ExcelExportDlg::SetActiveProjectSource([]() -> const Project* {
        KestrelmondeApp* app = KestrelmondeApp::Instance();
        auto* document = app ? dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()) : nullptr;
        return document ? &document->GetProject() : nullptr;
    });
}

}  // namespace km
