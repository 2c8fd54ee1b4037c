#pragma once
// The server calls of the application, one per operation it needs. Each
// builds its own transport and proxy from the options, runs one operation
// with its time limit and, except for the background revision query, shows
// the message of a failure itself. Nothing throws out of a call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/Options.h"
#include "platform/Guid.h"
#include "server/ProjectHeader.h"
#include "server/ServerResult.h"
#include "server/TransportFailure.h"

namespace km {

class CurlAtlSoapClient;

// Runs the transfer of a server call while its caller waits. The
// application installs one that moves the transfer to a worker thread,
// keeps the window painted, names the activity in a progress dialog and
// requests stop on Cancel, which ends the transfer at once. Without one
// the transfer runs on the calling thread. A runner never shows messages:
// the call shows its own on the calling thread afterwards.
using ServerCallRunner = std::function<void(const std::u16string& activity, std::stop_source stop,
                                            const std::function<void()>& transfer)>;
void SetServerCallRunner(ServerCallRunner runner);

// Whether a failed call may have failed for its settings (address, proxy,
// login, password), so that offering the settings dialog can help. Not so
// for the server's own answers (no access, a fault), nor for a reply that
// was cut off or refused for its size. For 999 it looks at the last call
// made on this thread.
bool MayBeFixedInSettings(ServerResult result);
// The kind of failure of the last call made on this thread (None after a
// call whose transfer succeeded).
TransportFailure LastServerCallFailure();
// The Date of the service's answer to the last call made on this thread,
// in seconds since the epoch; none after a call without an answer, or one
// whose answer carried no Date. The server's clock stops with none of this
// machine's.
std::optional<std::chrono::seconds> LastServerAnswerDate();

// The message of a result (context "MessageBox"); for 999 it carries the
// transport's error text.
std::u16string GetServerErrorText(const CurlAtlSoapClient& transport, ServerResult result);

ServerResult ServerGetProjectList(std::vector<ProjectHeader>& headers);

// currentForm: the bytes are the compressed XML form (SaveProjectV2), else
// the older binary image (SaveProject). revision: in, the revision the
// project was based on; out, the stored one. conflictLogin: empty when the
// upload was stored, else the login of the author of a newer revision.
// heldFailure: where a connection failure's message goes instead of being
// shown, for a caller that first finds out whether the upload was stored.
ServerResult ServerSaveProject(std::u16string& conflictLogin, int64_t& revision, bool currentForm,
                               std::span<const uint8_t> bytes, std::u16string* heldFailure = nullptr);

// currentForm receives whether the bytes are the compressed XML form.
ServerResult ServerGetProject(bool& currentForm, const Guid& projectId, std::vector<uint8_t>& bytes);

ServerResult ServerRegisterUser(std::u16string_view login, std::u16string_view name,
                                std::u16string_view email);
ServerResult ServerChangeUserPassword(std::u16string_view login, std::u16string_view oldPassword,
                                      std::u16string_view newPassword);
ServerResult ServerIsUserRegistered(bool& registered, std::u16string_view userLogin);

// For the server-watch thread: no login, no wait cursor, no message; 0 or
// 999. A nil or missing author gives an empty text.
ServerResult ServerGetProjectRowVersion(std::string& lastAuthor, int64_t& revision, const Guid& projectId);
// The same with settings the caller took once for several queries; the
// query ends early, as a failure, when stop is requested. `failure`
// receives the message of a failure, for a caller that tells it.
ServerResult ServerGetProjectRowVersion(const ConnectionSettings& settings, std::stop_token stop,
                                        std::string& lastAuthor, int64_t& revision, const Guid& projectId,
                                        std::u16string* failure = nullptr);

// For the server-watch thread: the project read with the login of
// `settings`, without a wait cursor or a message; ends early, as a
// failure, when stop is requested.
ServerResult ServerGetProject(const ConnectionSettings& settings, std::stop_token stop, bool& currentForm,
                              const Guid& projectId, std::vector<uint8_t>& bytes);

ServerResult ServerRemoveProject(const Guid& projectId);
ServerResult ServerRenameProject(const Guid& projectId, std::u16string_view newName);

}  // namespace km
