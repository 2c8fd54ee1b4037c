#include "shell/document/ServerProjectLoad.h"

#include <new>
#include <vector>

#include "core/Translator.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/OptionsDlg.h"
#include "shell/common/BackgroundWork.h"
#include "shell/dialogs/ObsoleteClientVersionDlg.h"

namespace km {

namespace {
constexpr int kObsoleteClient = 998;
}  // namespace

bool LoadProjectFromServer(Project& project, XMLSerializerPtr& serializer, const Guid& guid, bool* xmlForm) {
    bool currentForm = false;
    std::vector<uint8_t> bytes;
    {
        const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog();
        if (CallWithServerSettingsRetry(
                *settings, [&] { return ServerGetProject(currentForm, guid, bytes); }) != ServerResultOk)
            return false;
    }
    serializer = XMLSerializer::NewDocument(&project);
    int code = 0;
    // Read away from the window thread, as a file is: a large project takes
    // a while. Shows no message meanwhile.
    const bool ok = RunKeepingWindowsPainted([&] {
        try {
            const ReadResult read =
                currentForm ? serializer->Decompress(bytes) : ReadBinaryProject(project, bytes);
            code = read.code;
            return read.ok;
        } catch (const std::bad_alloc&) {
            code = -1;
            return false;
        }
    });
    if (ok) {
        if (xmlForm)
            *xmlForm = currentForm;
        // As the grids show them, before the base and any undo image are made.
        NormaliseDayRecords(project, false);
        project.MarkAllSynchronized();
        project.isNew = false;
        return true;
    }
    if (code == kObsoleteClient) {
        ObsoleteClientVersionDlg dialog;
        dialog.exec();
    } else {
        ShowMessage(Translator::Translate("MessageBox", "Cannot read data from server"), PromptButtons::Ok,
                    PromptIcon::Error);
    }
    return false;
}

}  // namespace km
