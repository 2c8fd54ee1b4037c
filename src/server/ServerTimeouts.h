#pragma once
// The total time limits of the server calls and the connect limit of all of
// them, in milliseconds. Tests shorten them to exercise time-outs quickly.

#include <cstdint>

namespace km {

struct ServerTimeouts {
    int32_t connect = 10000;
    int32_t getProjectList = 30000;
    int32_t saveProject = 600000;
    int32_t getProject = 600000;
    int32_t registerUser = 120000;
    int32_t changeUserPassword = 30000;
    int32_t isUserRegistered = 30000;
    int32_t getProjectRowVersion = 30000;
    int32_t removeProject = 30000;
    int32_t renameProject = 30000;
    // How long the service may go on with a save it took, however its reply
    // fares: taken as the time a client gives a save. An upload without the
    // service's reply is stored within this time of its call's end or never.
    int32_t serviceSave = 600000;
    // The least time a person takes to open a revision another stored,
    // change it and store it again. A colleague's revision the window meets
    // within this time of last hearing the server hold the revision its
    // uploads were made against was not built by hand on a store of one of
    // them that came after: that store came after the hearing.
    int32_t quickestStoreOnTop = 15000;
};

// Safe to call from any thread.
ServerTimeouts GetServerTimeouts();
void SetServerTimeouts(const ServerTimeouts& timeouts);

}  // namespace km
