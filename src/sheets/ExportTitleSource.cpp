#include "sheets/ExportTitleSource.h"

#include "export/dialog/ExcelExportDlg.h"
#include "shell/DocumentManager.h"
#include "shell/KestrelmondeApp.h"
#include "shell/KestrelmondeDoc.h"

namespace km {

void InstallExportTitleSource() {
    ExcelExportDlg::SetActiveProjectSource([]() -> const Project* {
        KestrelmondeApp* app = KestrelmondeApp::Instance();
        auto* document = app ? dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()) : nullptr;
        return document ? &document->GetProject() : nullptr;
    });
}

}  // namespace km
