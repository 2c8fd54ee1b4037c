/*
 * Fetches the server's document list through a retry loop that can open the settings dialog, and
 * turns the titles into a set of upper-cased names.
 */
#include "server/dialogs/ServerNameSet.h"

#include <vector>

#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/DialogText.h"
#include "server/dialogs/OptionsDlg.h"

namespace km {

bool CollectServerNames(QSet<QString>& names, QWidget* parent) {
    WaitCursor wait;
    std::vector<ProjectHeader> headers;
    const std::unique_ptr<ServerSettingsDialog> settings = MakeServerSettingsDialog(parent);
    if (CallWithServerSettingsRetry(*settings, [&] { return ServerGetProjectList(headers); }) !=
        ServerResultOk)
        return false;
    // Cleared only after a successful call; on failure the set keeps what it held.
    names.clear();
    for (const ProjectHeader& header : headers)
        names.insert(UpperAsciiLetters(QString::fromStdU16String(header.Title)));
    return true;
}

}  // namespace km
