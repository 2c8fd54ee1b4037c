/*
 * Repeats a server call, offering the settings dialog between attempts, until it succeeds, is
 * cancelled, or cannot be helped by settings.
 */
#include "server/ServerSettingsDialog.h"

#include "server/ServerCalls.h"

namespace km {

ServerResult CallWithServerSettingsRetry(ServerSettingsDialog& dialog,
                                         const std::function<ServerResult()>& call) {
    for (;;) {
        const ServerResult result = call();
        // Cancelled by the user: no settings are wanted.
        if (result == ServerResultOk || result == ServerResultCancelled)
            return result;
        // The dialog is only shown when settings could help; Cancel in it ends the loop with the
        // failed result.
        if (!MayBeFixedInSettings(result) || !dialog.DoModal())
            return result;
    }
}

}  // namespace km
