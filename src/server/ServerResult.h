#pragma once
// The result of every server call: the server's own "error" value, or 999
// when the call failed in the client.

#include <climits>
#include <cstdint>

namespace km {

using ServerResult = int32_t;

constexpr ServerResult ServerResultOk = 0;
constexpr ServerResult ServerResultNotRegistered = 1;
constexpr ServerResult ServerResultWrongPassword = 2;
constexpr ServerResult ServerResultLoginExists = 3;
constexpr ServerResult ServerResultNoAccess = 4;
constexpr ServerResult ServerResultUsersNotRegistered = 7;
constexpr ServerResult ServerResultWrongClientVersion = 998;
constexpr ServerResult ServerResultConnectionFailed = 999;
// Made by the client when the user cancelled the call; nothing is shown
// for it. Far from every value a server sends.
constexpr ServerResult ServerResultCancelled = INT32_MIN;

}  // namespace km
