#pragma once
// The server settings dialog as the server calls' callers see it: shown
// modally after a failed call, OK (the settings were saved) means: try
// again. The application passes its Qt dialog; tests pass a scripted one.

#include <functional>

#include "server/ServerResult.h"

namespace km {

class ServerSettingsDialog {
public:
    virtual ~ServerSettingsDialog() = default;
    // True when the user left the dialog with OK.
    virtual bool DoModal() = 0;
};

// Makes the call until it succeeds or the user gives up in the dialog.
// The call has shown its own message each time. The dialog is offered only
// after a failure that settings may mend (MayBeFixedInSettings): no
// settings grant access to a document or mend a server's fault. A call the
// user cancelled ends the loop too. Returns the last result.
ServerResult CallWithServerSettingsRetry(ServerSettingsDialog& dialog,
                                         const std::function<ServerResult()>& call);

}  // namespace km
