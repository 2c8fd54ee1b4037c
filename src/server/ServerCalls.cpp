/*
 * Each Server* function turns one web-service operation into a ServerResult. Most of them go
 * through RunServerCall. It reads the connection settings, builds a fresh proxy over the curl
 * transport and sets timeouts and a stop token. It then runs the operation either directly or
 * through the installed runner, which is given the progress text, the stop source and the
 * transfer. Last, it shows the error message or holds it for the caller. The overloads that take
 * ConnectionSettings and a stop_token bypass the runner and message boxes and report only through
 * their results. Per-thread state keeps the last failure kind and the server's Date for later
 * queries.
 */
#include "server/ServerCalls.h"

#include <optional>

#include "core/FormattedMessage.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "core/TextBounds.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "platform/UserPrompt.h"
#include "server/CurlAtlSoapClient.h"
#include "server/KestrelmondeWSClass.h"
#include "server/ServerConnection.h"
#include "server/ServerTimeouts.h"
#include "server/TransportFailure.h"

namespace km {
namespace {

using Proxy = KestrelmondeWSClass::CKestrelmondeWSClassT<CurlAtlSoapClient>;

// A function-local static, built on first use. While it tests false, calls run directly on the
// calling thread.
ServerCallRunner& Runner() {
    static ServerCallRunner runner;
    return runner;
}

struct Login {
    std::u16string login;
    std::u16string password;
};

// The options keep the login as UTF-8; the proxy sends UTF-16.
Login ConfiguredLogin(const ServerConnection& connection) {
    return {Utf8ToWide(connection.settings.userLogin), Utf8ToWide(connection.settings.userPassword)};
}

// A login the server names (another user's) goes into messages: far more
// than any login, it is cut.
constexpr size_t kMaxLoginUnits = 256;

// The kind of the last failed transfer of a call made on this thread.
thread_local TransportFailure lastFailure = TransportFailure::None;
// The Date of the service's answer to the last call made on this thread.
thread_local std::optional<std::chrono::seconds> lastAnswerDate;

// A login without its password: the server would only answer "Incorrect
// password", which sends the user looking for a wrong one.
bool LacksPassword(const ServerConnection& connection) {
    // An empty login is never caught here, so connecting without a login passes the check.
    return !connection.settings.userLogin.empty() && connection.settings.userPassword.empty();
}

enum class SendsLogin { No, Yes };

// Builds the proxy, runs one operation and reports a failure. operation
// receives the proxy, the login of the options and the "error" value to
// send, and returns the proxy method's result.
// activity names the call in the progress dialog (context "ServerProgress").
// A call that sends the configured login is not made without its password.
// With `heldFailure`, a connection failure's message goes there instead of
// being shown.
template <typename Operation>
ServerResult RunServerCall(int32_t timeout, const char* activity, Operation&& operation,
                           SendsLogin sendsLogin = SendsLogin::Yes, std::u16string* heldFailure = nullptr) {
    // Optional, so the wait cursor can be dropped before any message box appears.
    std::optional<WaitCursor> wait(std::in_place);
    // Reset at the start, so a call that returns early never reports the previous call's failure
    // or date.
    lastFailure = TransportFailure::None;
    lastAnswerDate.reset();
    const ServerConnection connection = ReadServerConnection();
    // Only calls that send the configured login are checked; registration and password change send
    // logins of their own.
    if (sendsLogin == SendsLogin::Yes && LacksPassword(connection)) {
        wait.reset();
        ShowMessage(FormatTranslatedMessage("MessageBox",
                                            "No password is stored for the login '%1%'.\nPlease enter it "
                                            "in the server settings.",
                                            Utf8ToWide(connection.settings.userLogin)),
                    PromptButtons::Ok, PromptIcon::Warning);
        // Returns at once, without any network traffic.
        return ServerResultWrongPassword;
    }
    Proxy proxy;
    ConfigureSoapClient(proxy, connection);
    proxy.SetTimeout(timeout);
    proxy.SetConnectTimeout(GetServerTimeouts().connect);
    // The stop source is owned here and handed to the runner, so a cancel in the progress dialog
    // requests a stop that ends the proxy's transfer.
    std::stop_source stop;
    proxy.SetStopToken(stop.get_token());
    int32_t error = 0;
    // Starts as failure, so a runner that never invokes the transfer makes the call count as a
    // connection failure.
    HRESULT hr = E_FAIL;
    const Login login = ConfiguredLogin(connection);
    const auto transfer = [&] { hr = operation(proxy, login, error); };
    if (Runner())
        Runner()(Translator::Translate("ServerProgress", activity), stop, transfer);
    else
        transfer();
    if (Failed(hr))
        lastFailure = proxy.GetFailure();
    lastAnswerDate = proxy.GetServerDate();
    // A failed transfer after a stop request counts as cancelled and shows nothing. A reply that
    // succeeded despite a late stop keeps its normal result.
    if (Failed(hr) && stop.stop_requested())
        return ServerResultCancelled;
    // A transport failure becomes ConnectionFailed; otherwise the server's own error value is the
    // result, and a nonzero one is shown as a message.
    const ServerResult result = Failed(hr) ? ServerResultConnectionFailed : error;
    // Only connection failures can be held; errors the server reports are always shown.
    if (result == ServerResultConnectionFailed && heldFailure) {
        *heldFailure = GetServerErrorText(proxy, result);
    } else if (result != ServerResultOk) {
        wait.reset();
        ShowMessage(GetServerErrorText(proxy, result));
    }
    return result;
}

std::u16string GuidText(const Guid& id) {
    return GuidToWide(id);
}

}  // namespace

void SetServerCallRunner(ServerCallRunner runner) {
    Runner() = std::move(runner);
}

TransportFailure LastServerCallFailure() {
    return lastFailure;
}

std::optional<std::chrono::seconds> LastServerAnswerDate() {
    return lastAnswerDate;
}

bool MayBeFixedInSettings(ServerResult result) {
    switch (result) {
        case ServerResultNotRegistered:
        case ServerResultWrongPassword: return true;
        case ServerResultConnectionFailed:
            // A failure where the server did answer, with a fault, an error page, or a cut or
            // oversized reply, is not a settings problem. Any other kind, None included, may be.
            // This reads the calling thread's last call, so it must run on that thread afterwards.
            switch (lastFailure) {
                case TransportFailure::ServerFault:
                case TransportFailure::ErrorPage:
                case TransportFailure::ReplyCut:
                case TransportFailure::ReplyTooLarge: return false;
                default: return true;
            }
        default: return false;
    }
}

std::u16string GetServerErrorText(const CurlAtlSoapClient& transport, ServerResult result) {
    auto translate = [](const char* text) { return Translator::Translate("MessageBox", text); };
    switch (result) {
        case ServerResultOk: return {};
        case ServerResultNotRegistered: {
            const Options* options = Options::Instance();
            // Without options or a configured login, "not registered" means the user never logged
            // on.
            if (!options || options->GetUserLogin().empty())
                return translate("You are not logged on to a server.");
            return translate("User is not registered on server.");
        }
        case ServerResultWrongPassword: return translate("Incorrect password");
        case ServerResultLoginExists: return translate("User with this login already exists.");
        case ServerResultNoAccess: return translate("You do not have access to this project.");
        case ServerResultUsersNotRegistered:
            return translate("Some of the users assigned to the project are not registered on this server.");
        case ServerResultWrongClientVersion:
            return translate("This server requres a different version of Kestrelmonde client.");
        case ServerResultConnectionFailed:
            // The detail comes from the transport's failure kind and error text, so transport must
            // be the proxy that made the failed call.
            return FormatTranslatedMessage(
                "MessageBox", "Cannot connect to server.\n%1%",
                DescribeTransportFailure(transport.GetFailure(), transport.GetErrorText()));
        // Any other value the server sends falls here.
        default: return translate("Unknown error.");
    }
}

ServerResult ServerGetProjectList(std::vector<ProjectHeader>& headers) {
    return RunServerCall(GetServerTimeouts().getProjectList, "Reading the list of server documents...",
                         [&](Proxy& proxy, const Login& l, int32_t& error) {
                             // Filled locally and moved in only on success, so a failed transfer
                             // leaves the caller's list untouched.
                             std::vector<ProjectHeader> list;
                             const HRESULT hr = proxy.GetProjectList(l.login, l.password, &error, &list);
                             if (Succeeded(hr))
                                 headers = std::move(list);
                             return hr;
                         });
}

ServerResult ServerSaveProject(std::u16string& conflictLogin, int64_t& revision, bool currentForm,
                               std::span<const uint8_t> bytes, std::u16string* heldFailure) {
    return RunServerCall(
        GetServerTimeouts().saveProject, "Saving the project on the server...",
        [&](Proxy& proxy, const Login& l, int32_t& error) {
            // The caller's revision goes out as the in/out row version and is replaced by the
            // server's value on success.
            int64_t rowVersion = revision;
            KestrelmondeWSClass::SoapTextOut conflict;
            const HRESULT hr =
                currentForm ? proxy.SaveProjectV2(l.login, l.password, &rowVersion, &error, &conflict, bytes)
                            : proxy.SaveProject(l.login, l.password, &rowVersion, &error, &conflict, bytes);
            if (Succeeded(hr)) {
                revision = rowVersion;
                // A nil login becomes an empty string. A login the server names is bounded to
                // kMaxLoginUnits before it can reach a message.
                conflictLogin = BoundWindowText(conflict.value_or(std::u16string()), kMaxLoginUnits, 1);
            }
            return hr;
        },
        SendsLogin::Yes, heldFailure);
}

ServerResult ServerGetProject(bool& currentForm, const Guid& projectId, std::vector<uint8_t>& bytes) {
    return RunServerCall(GetServerTimeouts().getProject, "Reading the project from the server...",
                         [&](Proxy& proxy, const Login& l, int32_t& error) {
                             bool v2 = false;  // the reply's value is the one that counts
                             KestrelmondeWSClass::SoapBlobOut project;
                             const HRESULT hr = proxy.GetProjectV2(l.login, l.password, GuidText(projectId),
                                                                   &error, &v2, &project);
                             if (Succeeded(hr)) {
                                 currentForm = v2;
                                 // A nil project yields an empty byte vector.
                                 bytes = project ? std::move(*project) : std::vector<uint8_t>();
                             }
                             return hr;
                         });
}

ServerResult ServerRegisterUser(std::u16string_view login, std::u16string_view name,
                                std::u16string_view email) {
    return RunServerCall(
        GetServerTimeouts().registerUser, "Registering the user on the server...",
        [&](Proxy& proxy, const Login&, int32_t& error) {
            // The login passed in is the one registered, not the configured login, so this call
            // runs with SendsLogin::No.
            return proxy.RegisterNewUserV2(login, name, email, &error);
        },
        SendsLogin::No);
}

ServerResult ServerChangeUserPassword(std::u16string_view login, std::u16string_view oldPassword,
                                      std::u16string_view newPassword) {
    return RunServerCall(
        GetServerTimeouts().changeUserPassword, "Changing the password on the server...",
        [&](Proxy& proxy, const Login&, int32_t& error) {
            return proxy.ChangeUserPassword(login, oldPassword, newPassword, &error);
        },
        SendsLogin::No);
}

ServerResult ServerIsUserRegistered(bool& registered, std::u16string_view userLogin) {
    return RunServerCall(GetServerTimeouts().isUserRegistered, "Asking the server about the user...",
                         [&](Proxy& proxy, const Login& l, int32_t& error) {
                             bool flag = false;
                             const HRESULT hr =
                                 proxy.IsUserRegistered(l.login, l.password, userLogin, &error, &flag);
                             if (Succeeded(hr))
                                 registered = flag;
                             return hr;
                         });
}

ServerResult ServerGetProjectRowVersion(std::string& lastAuthor, int64_t& revision, const Guid& projectId) {
    // Uses the current settings and a default stop token, so this call cannot be stopped and gives
    // no failure text.
    return ServerGetProjectRowVersion(ReadServerConnection().settings, {}, lastAuthor, revision, projectId);
}

ServerResult ServerGetProjectRowVersion(const ConnectionSettings& settings, std::stop_token stop,
                                        std::string& lastAuthor, int64_t& revision, const Guid& projectId,
                                        std::u16string* failure) {
    lastAnswerDate.reset();
    ServerConnection connection{settings};
    // This call runs without a login; the snapshot need not carry one.
    connection.settings.userLogin.clear();
    connection.settings.userPassword.clear();
    Proxy proxy;
    ConfigureSoapClient(proxy, connection);
    const ServerTimeouts timeouts = GetServerTimeouts();
    proxy.SetTimeout(timeouts.getProjectRowVersion);
    proxy.SetStopToken(std::move(stop));
    proxy.SetConnectTimeout(timeouts.connect);
    int64_t rowVersion = 0;
    KestrelmondeWSClass::SoapTextOut author;
    // The row version goes out without any login.
    const HRESULT hr = proxy.GetProjectRowVersion(GuidText(projectId), &rowVersion, &author);
    lastAnswerDate = proxy.GetServerDate();
    if (Failed(hr)) {
        if (failure)
            *failure = GetServerErrorText(proxy, ServerResultConnectionFailed);
        return ServerResultConnectionFailed;
    }
    revision = rowVersion;
    // The author is bounded like any other login the server names; nil becomes an empty string.
    lastAuthor = author ? WideToUtf8(BoundWindowText(*author, kMaxLoginUnits, 1)) : std::string();
    return ServerResultOk;
}

ServerResult ServerGetProject(const ConnectionSettings& settings, std::stop_token stop, bool& currentForm,
                              const Guid& projectId, std::vector<uint8_t>& bytes) {
    lastAnswerDate.reset();
    const ServerConnection connection{settings};
    // Unlike RunServerCall, this shows no message and makes no network call.
    if (LacksPassword(connection))
        return ServerResultWrongPassword;
    Proxy proxy;
    ConfigureSoapClient(proxy, connection);
    const ServerTimeouts timeouts = GetServerTimeouts();
    proxy.SetTimeout(timeouts.getProject);
    proxy.SetStopToken(std::move(stop));
    proxy.SetConnectTimeout(timeouts.connect);
    const Login login = ConfiguredLogin(connection);
    int32_t error = 0;
    bool v2 = false;
    KestrelmondeWSClass::SoapBlobOut project;
    const HRESULT hr =
        proxy.GetProjectV2(login.login, login.password, GuidText(projectId), &error, &v2, &project);
    lastAnswerDate = proxy.GetServerDate();
    if (Failed(hr))
        return ServerResultConnectionFailed;
    // The outputs are set only when both the transport and the server succeed. The runner-based
    // overload sets them whenever the transfer succeeds.
    if (error != ServerResultOk)
        return error;
    currentForm = v2;
    bytes = project ? std::move(*project) : std::vector<uint8_t>();
    return ServerResultOk;
}

ServerResult ServerRemoveProject(const Guid& projectId) {
    // Sends the configured login, so RunServerCall refuses the call when no password is stored.
    return RunServerCall(GetServerTimeouts().removeProject, "Removing the document from the server...",
                         [&](Proxy& proxy, const Login& l, int32_t& error) {
                             return proxy.RemoveProject(l.login, l.password, GuidText(projectId), &error);
                         });
}

ServerResult ServerRenameProject(const Guid& projectId, std::u16string_view newName) {
    return RunServerCall(GetServerTimeouts().renameProject, "Renaming the document on the server...",
                         [&](Proxy& proxy, const Login& l, int32_t& error) {
                             return proxy.RenameProject(l.login, l.password, GuidText(projectId), newName,
                                                        &error);
                         });
}

}  // namespace km
