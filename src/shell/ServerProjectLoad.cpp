/*
 * Loads a project from the server into the caller's project and serializer. The data is fetched
 * through a settings-retry call; the server reports whether it is in the current compressed form
 * or the older binary form, and the matching reader decodes it. A successful read leaves
 * everything marked synchronized and not new. A failure shows either the obsolete-client dialog or
 * a generic read error, and returns false.
 */
#include "shell/ServerProjectLoad.h"

#include <vector>

#include "core/Translator.h"
#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/OptionsDlg.h"
#include "shell/ObsoleteClientVersionDlg.h"

namespace km {

namespace {
// Set here when the compressed data cannot be unpacked. It leads to the generic read error.
constexpr int kUnreadableServerForm = 996;
// A reader code that selects the obsolete-client dialog instead of the generic error.
constexpr int kObsoleteClient = 998;
}  // namespace

bool LoadProjectFromServer(Project& project, XMLSerializerPtr& serializer, const Guid& guid) {
    bool currentForm = false;
    std::vector<uint8_t> bytes;
    {
        // The settings dialog lives only as long as the server call, and its retries, run.
        const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog();
        // No settings can grant access to a document: that answer ends it.
        if (CallWithServerSettingsRetry(
                *settings, [&] { return ServerGetProject(currentForm, guid, bytes); }, true) !=
            ServerResultOk)
            return false;
    }
    // The caller gets a new serializer bound to the project even when the binary reader is used.
    serializer = XMLSerializer::NewDocument(&project);
    int code = 0;
    bool ok = false;
    if (currentForm) {
        // Only the current-form path clears the project before reading into it.
        project.Reset();
        if (!serializer->Decompress(bytes))
            code = kUnreadableServerForm;
        else
            ok = serializer->Read(code);
    } else {
        ok = ReadBinaryProject(project, bytes, code);
    }
    if (ok) {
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
