#include "server/ServerSettingsDialog.h"

namespace km {

ServerResult CallWithServerSettingsRetry(ServerSettingsDialog& dialog,
                                         const std::function<ServerResult()>& call, bool giveUpOnNoAccess) {
    for (;;) {
        const ServerResult result = call();
        // Cancelled by the user: no settings are wanted.
        if (result == ServerResultOk || result == ServerResultCancelled)
            return result;
        if (giveUpOnNoAccess && result == ServerResultNoAccess)
            return result;
        if (!dialog.DoModal())
            return result;
    }
}

}  // namespace km
