// The server calls against the project web service on loopback, configured
// through the options as the application configures them.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include "core/GuidText.h"
#include "core/Options.h"
#include "core/TextEncoding.h"
#include "platform/ScriptedPrompt.h"
#include "server/CurlAtlSoapClient.h"
#include "server/ServerCalls.h"
#include "server/ServerConnection.h"
#include "server/ServerSettingsDialog.h"
#include "server/ServerTestTools.h"
#include "server/ServerTimeouts.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"

namespace km {
namespace {

using test::HttpRequest;
using test::HttpResponse;

// Each test gets its own fake project service behind a loopback HTTP server, Options loaded and
// pointed at that server, and a ScriptedPrompt that records the messages and wait cursors the
// calls produce. The server calls take no address or login arguments. They read both from the
// options, so tests steer them only through options.SetAttribute and LogIn.
class ServerCallsTest : public ::testing::Test {
protected:
    test::ProjectServiceFake service;
    // Declared after service, so the fake is built before the server takes its handler and is
    // destroyed only after the server has stopped.
    test::LoopbackHttpServer server{service.Handler()};
    Options options;
    ScriptedPrompt prompt;

    // Load runs before the URL is set, so whatever the loaded options hold for WebServiceURL is
    // replaced by the loopback address. anna is logged in for every test, and bert exists for the
    // conflict test.
    void SetUp() override {
        options.Load();
        options.SetAttribute("WebServiceURL", server.Url());
        service.AddUser("anna", "pw");
        service.AddUser("bert", "pw2");
        LogIn("anna", "pw");
    }
    // Server timeouts are set through a free function and outlive the test that set them. The
    // shortened list timeout of the failure test is therefore reset to the defaults here, before
    // the next test runs.
    void TearDown() override { SetServerTimeouts(ServerTimeouts()); }

    void LogIn(const std::string& login, const std::string& password) {
        options.SetUserLogin(login, false);
        options.SetUserPassword(password, false);
    }

    // Uploads a project in the current form; returns the result.
    ServerResult Save(const Guid& id, const std::string& name, int64_t& revision, std::u16string& conflict,
                      const std::vector<std::string>& users = {}) {
        // The project XML carries the id, title and user list, and MakeServerForm turns it into
        // the current upload form. true tells ServerSaveProject the bytes are in that form.
        // revision goes in as the base revision and comes back as the new one.
        const std::vector<uint8_t> bytes =
            test::MakeServerForm(test::ProjectXml(GuidToString(id), name, users));
        return ServerSaveProject(conflict, revision, true, bytes);
    }

    // A failed list is reported through EXPECT_EQ rather than aborting the test, so callers still
    // get the vector, which is then empty.
    std::vector<ProjectHeader> List() {
        std::vector<ProjectHeader> headers;
        EXPECT_EQ(ServerGetProjectList(headers), ServerResultOk);
        return headers;
    }
};

// Walks every call once in a dependent order. The saved document is listed, fetched, queried,
// renamed, removed and saved again in the old form. A password change in between must break the
// stored login until LogIn follows it.
TEST_F(ServerCallsTest, EveryOperationRoundTrips) {
    EXPECT_EQ(ServerRegisterUser(u"carl", u"Carl C\u00e9sar", u"carl@example.org"), ServerResultOk);
    bool registered = false;
    EXPECT_EQ(ServerIsUserRegistered(registered, u"carl"), ServerResultOk);
    EXPECT_TRUE(registered);
    EXPECT_EQ(ServerIsUserRegistered(registered, u"nobody"), ServerResultOk);
    EXPECT_FALSE(registered);
    EXPECT_TRUE(List().empty());

    const Guid id = NewGuid();
    int64_t revision = 0;
    // Starts non-empty, so the check below proves that a save without a conflict clears it.
    std::u16string conflict = u"stale";
    // The title is UTF-8 with an ampersand. The list must hand it back as the UTF-16 title below,
    // so escaping on the way out and decoding on the way back both have to hold.
    ASSERT_EQ(Save(id, "Plan \xc3\xa9t\xc3\xa9 & co", revision, conflict), ServerResultOk);
    EXPECT_EQ(conflict, u"");
    EXPECT_GT(revision, 0);
    auto list = List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ProjectID, GuidToWide(id));
    EXPECT_EQ(list[0].Title, u"Plan \u00e9t\u00e9 & co");

    bool currentForm = false;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ServerGetProject(currentForm, id, bytes), ServerResultOk);
    EXPECT_TRUE(currentForm);
    // The fake holds exactly one document at this point, so begin() is the one just saved, and the
    // download must equal its stored bytes.
    EXPECT_EQ(bytes, service.Documents().begin()->second.bytes);

    std::string author;
    int64_t current = 0;
    ASSERT_EQ(ServerGetProjectRowVersion(author, current, id), ServerResultOk);
    EXPECT_EQ(current, revision);
    EXPECT_EQ(author, "anna");
    // A document the server does not know is still no error: the call returns Ok, with a revision
    // of 0.
    EXPECT_EQ(ServerGetProjectRowVersion(author, current, NewGuid()), ServerResultOk);
    EXPECT_EQ(author, "");  // nil for a document the server does not know
    EXPECT_EQ(current, 0);

    EXPECT_EQ(ServerRenameProject(id, u"Renamed \u2013 2"), ServerResultOk);
    EXPECT_EQ(List().at(0).Title, u"Renamed \u2013 2");

    // The stored password is still pw, so the next list call is refused with WrongPassword, and
    // that refusal shows a message.
    EXPECT_EQ(ServerChangeUserPassword(u"anna", u"pw", u"n\u00e9w"), ServerResultOk);
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultWrongPassword);
    LogIn("anna", "n\xc3\xa9w");
    EXPECT_EQ(List().size(), 1u);

    EXPECT_EQ(ServerRemoveProject(id), ServerResultOk);
    EXPECT_TRUE(List().empty());

    // The older binary form travels through SaveProject and comes back flagged.
    const std::string old = GuidToString(id) + std::string("\x00\x01\x02\xff", 4);
    int64_t oldRevision = 0;
    // false marks the bytes as the old form, and the download below must report the same.
    ASSERT_EQ(ServerSaveProject(conflict, oldRevision, false,
                                std::span(reinterpret_cast<const uint8_t*>(old.data()), old.size())),
              ServerResultOk);
    // Preset to true, so the false read below can only come from the download.
    currentForm = true;
    ASSERT_EQ(ServerGetProject(currentForm, id, bytes), ServerResultOk);
    EXPECT_FALSE(currentForm);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
    EXPECT_EQ(prompt.shown.size(), 1u);  // only the wrong password
    EXPECT_EQ(prompt.waitDepth, 0);
}

// Two users save the same document in turn. A save whose base revision is older than the server's
// still returns Ok, but with the newer author's login in conflict. A save based on the latest
// revision goes through. No message is shown along the way, because a conflict is not an error.
TEST_F(ServerCallsTest, ASaveMeetsANewerRevisionByAnotherUser) {
    const Guid id = NewGuid();
    int64_t annaRevision = 0;
    std::u16string conflict;
    ASSERT_EQ(Save(id, "Shared", annaRevision, conflict, {"anna", "bert"}), ServerResultOk);

    LogIn("bert", "pw2");
    // Bert starts from anna's revision, which is still current on the server, so his save succeeds
    // and raises the revision.
    int64_t bertRevision = annaRevision;
    ASSERT_EQ(Save(id, "Shared", bertRevision, conflict, {"anna", "bert"}), ServerResultOk);
    EXPECT_GT(bertRevision, annaRevision);

    LogIn("anna", "pw");
    int64_t stale = annaRevision;
    // anna's base revision is now older than bert's, so this save is the one that meets the
    // conflict.
    ASSERT_EQ(Save(id, "Shared", stale, conflict, {"anna", "bert"}), ServerResultOk);
    EXPECT_EQ(conflict, u"bert");  // nothing stored; the caller merges
    EXPECT_EQ(service.Documents().at(GuidToString(id)).lastAuthor, "bert");

    // Saving again on top of bert's revision, as a caller does after merging, clears conflict and
    // raises the revision past his.
    int64_t merged = bertRevision;
    ASSERT_EQ(Save(id, "Shared", merged, conflict, {"anna", "bert"}), ServerResultOk);
    EXPECT_EQ(conflict, u"");
    EXPECT_GT(merged, bertRevision);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(ServerCallsTest, ALargeProjectTravelsWhole) {
    // Several MB that zlib cannot shrink: the upload is sent in pieces (and
    // after "100 Continue"), the download parsed across many chunks.
    std::string noise;
    // With a fixed seed the sequence, and so the project, is the same on every run.
    uint32_t x = 12345;
    for (int i = 0; i < 6 * 1024 * 1024; ++i) {
        // A 32-bit linear congruential step. Bits 16 and up, reduced modulo 26, pick one of the 26
        // lower-case letters, and the loop makes 6 MiB of them.
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>('a' + (x >> 16) % 26);
    }
    const Guid id = NewGuid();
    std::string xml = test::ProjectXml(GuidToString(id), "Big");
    // Inserted before the closing project tag, so the XML stays well-formed with the description
    // inside the project.
    xml.insert(xml.find("</project>"), "<description>" + noise + "</description>");
    const std::vector<uint8_t> upload = test::MakeServerForm(xml);
    // Guards the size the test is about: the form must still exceed 3 MiB after MakeServerForm has
    // processed the XML.
    ASSERT_GT(upload.size(), 3u * 1024 * 1024);
    int64_t revision = 0;
    std::u16string conflict;
    ASSERT_EQ(ServerSaveProject(conflict, revision, true, upload), ServerResultOk);
    bool currentForm = false;
    std::vector<uint8_t> download;
    ASSERT_EQ(ServerGetProject(currentForm, id, download), ServerResultOk);
    // Compared with == inside EXPECT_TRUE, so a failure does not print two multi-megabyte vectors.
    EXPECT_TRUE(download == upload);
}

// Each error code the service returns reaches the caller unchanged as the call's result. It shows
// one fixed message and takes and releases one wait cursor. Code 1 reads differently when no login
// is stored. Any code outside the table, positive or negative, falls back to the same
// unknown-error text.
TEST_F(ServerCallsTest, TheServersResultsShowTheirMessages) {
    struct Case {
        int32_t error;
        std::string login;
        std::string message;
    } cases[] = {
        {1, "anna", "User is not registered on server."},
        {1, "", "You are not logged on to a server."},
        {2, "anna", "Incorrect password"},
        {3, "anna", "User with this login already exists."},
        {4, "anna", "You do not have access to this project."},
        {7, "anna", "Some of the users assigned to the project are not registered on this server."},
        {998, "anna", "This server requres a different version of Kestrelmonde client."},
        {42, "anna", "Unknown error."},
        {-5, "anna", "Unknown error."},
    };
    for (const Case& c : cases) {
        // From here on the fake answers every call with this error code.
        service.ForceError(c.error);
        LogIn(c.login, "pw");
        // The prompt made inside the loop is the one that receives this case's message, so its
        // counts start at zero for each case.
        ScriptedPrompt local;
        EXPECT_EQ(ServerRemoveProject(NewGuid()), c.error);
        ASSERT_EQ(local.shown.size(), 1u);
        EXPECT_EQ(local.Text(0), c.message) << c.error;
        EXPECT_EQ(local.waitCount, 1);
        EXPECT_EQ(local.waitDepth, 0);
    }
}

// Every failure below the service's own answer (HTTP, SOAP, parsing or the connection itself)
// returns ServerResultConnectionFailed and shows one message. That message is a fixed first line
// followed by a text chosen by the kind of failure. The text carries the fault string, the HTTP
// status and reason, or the curl code and its description.
TEST_F(ServerCallsTest, ClientFailuresAre999WithTheTransportsText) {
    const std::string fault =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultstring>Object reference not set</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    struct Case {
        HttpResponse response;
        std::string message;
    } cases[] = {
        {{500, "Internal Server Error", "text/xml", fault, 0},
         "The server reported an error. SOAP Error: Object reference not set"},
        {{500, "Internal Server Error", "text/html", "<h1>oops</h1>", 0},
         "The server reported an error without a description."},
        {{503, "Service Unavailable", "text/html", "<h1>down</h1>", 0},
         "The server answered with an HTTP error. HTTP Response: 503 (Service Unavailable)"},
        {{200, "OK", "text/html", "<html><body>Welcome</body></html>", 0},
         "The server's reply could not be read."},
        {{200, "OK", "text/xml", "", 0}, "The server's reply could not be read."},
        {{200, "OK", "text/xml", "<a>", 1500},
         "The server did not answer in time. Error code: 28 (Timeout was reached)"},
        {{.body = fault, .drop = true},
         "The connection ended before the server's whole reply arrived. Error code: 52 (Server returned "
         "nothing (no headers, no data))"},
        {{.body = fault, .cutAfter = 20},
         "The connection ended before the server's whole reply arrived. Error code: 18 (Transferred a "
         "partial file)"},
        {{.status = 307,
          .reason = "Temporary Redirect",
          .body = "",
          .headerLines = {"Location: https://kws.example/KWS/KWS.asmx"}},
         "The server address points elsewhere; check the address in the server settings. HTTP Response: "
         "307 (Temporary Redirect), Location: https://kws.example/KWS/KWS.asmx"},
        // Only the start of a huge fault text is kept, cut with an ellipsis.
        {{500, "Internal Server Error", "text/xml",
          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
          "<faultstring>" +
              std::string(1 << 20, 'x') + "</faultstring></soap:Fault></soap:Body></soap:Envelope>",
          0},
         "The server reported an error. SOAP Error: " + std::string(4096, 'x') + "\xE2\x80\xA6"},
    };
    // Only the list call's timeout is shortened, which keeps the delayed case short. TearDown
    // restores the defaults.
    ServerTimeouts timeouts;
    timeouts.getProjectList = 300;
    SetServerTimeouts(timeouts);
    for (const Case& c : cases) {
        // A fresh loopback server per case answers every request with that case's canned response,
        // and stops at the end of the iteration.
        test::LoopbackHttpServer odd([&](const HttpRequest&) { return c.response; });
        options.SetAttribute("WebServiceURL", odd.Url());
        ScriptedPrompt local;
        std::vector<ProjectHeader> headers{{u"kept", u"kept"}};
        EXPECT_EQ(ServerGetProjectList(headers), ServerResultConnectionFailed);
        EXPECT_EQ(headers.size(), 1u);  // out-values only change on success
        ASSERT_EQ(local.shown.size(), 1u);
        EXPECT_EQ(local.Text(0), "Cannot connect to server.\n" + c.message);
    }

    // Nothing listens on an unused loopback port, so the connection is refused and curl reports
    // code 7.
    options.SetAttribute("WebServiceURL",
                         "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/KWS");
    ScriptedPrompt refused;
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultConnectionFailed);
    ASSERT_EQ(refused.shown.size(), 1u);
    EXPECT_EQ(
        refused.Text(0),
        "Cannot connect to server.\nThe server could not be reached. Error code: 7 (Couldn't connect to "
        "server)");

    // The watcher's query shows nothing and takes no wait cursor.
    std::string author = "kept";
    int64_t revision = 77;
    EXPECT_EQ(ServerGetProjectRowVersion(author, revision, NewGuid()), ServerResultConnectionFailed);
    EXPECT_EQ(author, "kept");
    EXPECT_EQ(revision, 77);
    // Still one message, and waitCount is still the 1 from the list call above.
    EXPECT_EQ(refused.shown.size(), 1u);
    EXPECT_EQ(refused.waitCount, 1);

    // An empty address also ends as an unreachable server. Only the start of the message is
    // checked, not which curl code follows.
    options.SetAttribute("WebServiceURL", "");
    ScriptedPrompt empty;
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultConnectionFailed);
    EXPECT_EQ(
        empty.Text(0).rfind("Cannot connect to server.\nThe server could not be reached. Error code: ", 0),
        0u)
        << empty.Text(0);
}

// Drives the transport directly, without the server calls. For an operation the service does not
// have, SendRequest returns E_FAIL and the error text carries the service's fault string.
TEST_F(ServerCallsTest, TheServerRefusesAnUnknownOperation) {
    CurlAtlSoapClient client;
    test::PrepareTransport(
        client, server.Url(),
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<Bogus xmlns=\"http://kestrelmonde.org/KWS/\"/></soap:Body></soap:Envelope>");
    EXPECT_EQ(client.SendRequest(u"SOAPAction: \"http://kestrelmonde.org/KWS/Bogus\"\r\n"), E_FAIL);
    EXPECT_EQ(client.GetErrorText(), "SOAP Error: Server did not recognize the operation Bogus.");
}

// Checks the raw request bodies of three calls made in this order. The login holds an ampersand
// and a non-ASCII letter, and the password a less-than sign. The results of the calls do not
// matter here, only what was sent.
TEST_F(ServerCallsTest, SendsExactlyWhatTheTableSays) {
    LogIn("a&\xc3\xb6", "p<w");
    const Guid id = NewGuid();
    ServerRemoveProject(id);
    bool form = true;
    std::vector<uint8_t> bytes;
    ServerGetProject(form, id, bytes);
    // 4294967298 is 2^32 + 2, so a revision cut to 32 bits would show up as 2 in the body.
    int64_t revision = 4294967298LL;
    std::u16string conflict;
    // 58 zero bytes: the first 57 give one full base64 line of 76 'A' characters followed by CRLF,
    // and the last byte gives AA==.
    const uint8_t blob[58] = {};
    ServerSaveProject(conflict, revision, true, blob);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string guid = GuidToString(id);
    EXPECT_EQ(requests[0].body,
              "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
              "<RemoveProject xmlns=\"http://kestrelmonde.org/KWS/\"><login>a&amp;&#x00F6;</login>"
              "<password>p&lt;w</password><projectID>" +
                  guid +
                  "</projectID><error>0</error></RemoveProject>"
                  "</soap:Body></soap:Envelope>");
    EXPECT_EQ(requests[0].Header("SOAPAction"), "\"http://kestrelmonde.org/KWS/RemoveProject\"");
    // The download request sends error 0 and v2 false, whatever form held before the call.
    EXPECT_NE(requests[1].body.find("<projectID>" + guid + "</projectID><error>0</error><v2>false</v2>"),
              std::string::npos);
    EXPECT_NE(
        requests[2].body.find("<project>" + std::string(76, 'A') +
                              "\r\nAA==</project>"
                              "<newRowVersion>4294967298</newRowVersion><error>0</error></SaveProjectV2>"),
        std::string::npos);
    // Every byte of every body must be ASCII. Non-ASCII text travels only as character references,
    // such as the &#x00F6; above.
    for (const HttpRequest& r : requests) {
        for (unsigned char c : r.body)
            ASSERT_LT(c, 0x80);
    }
}

// Empty text gives 8080. Leading spaces and a plus sign are accepted, and letters after the digits
// are ignored. Text that does not start with a number gives 0. Values wrap modulo 65536, so 65536
// gives 0 and 70000 gives 70000 − 65536 = 4464. Both -1 and a number too large for 32 bits come
// out as 65535.
TEST(ServerConnection, ReadsTheProxyPortLikeTheOptionsHoldIt) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"", 8080}, {"3128", 3128},    {"  81", 81}, {"+82", 82},     {"-1", 65535},
        {"x1", 0},  {"1080abc", 1080}, {"65536", 0}, {"70000", 4464}, {"99999999999", 65535},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParseProxyPort(text), port) << text;
}

// The URL and CA file are applied whether or not the proxy is on. The proxy address, type and
// login are applied only once useProxyServer is set. No port is given here, and 8080 comes out, as
// ParseProxyPort gives for empty text. The login containing a colon passes through unchanged.
TEST(ServerConnection, ConfiguresTheTransportFromTheSettings) {
    ServerConnection connection;
    connection.settings.webServiceUrl = "https://kws.example/KWS/KWS.asmx";
    connection.settings.proxyAddress = "proxy.example";
    connection.settings.proxyType = "SOCKS5";
    connection.settings.proxyRequiresAuth = true;
    connection.settings.proxyLogin = "p:user";
    connection.settings.proxyPassword = "secret";
    connection.settings.webServiceCaFile = "/etc/kestrelmonde/ca.pem";
    {
        CurlAtlSoapClient client;
        ConfigureSoapClient(client, connection);  // the proxy is off
        EXPECT_EQ(client.Url(), "https://kws.example/KWS/KWS.asmx");
        EXPECT_EQ(client.ProxyHost(), "");
        EXPECT_EQ(client.CaFile(), "/etc/kestrelmonde/ca.pem");
    }
    connection.settings.useProxyServer = true;
    CurlAtlSoapClient client;
    ConfigureSoapClient(client, connection);
    EXPECT_EQ(client.ProxyHost(), "proxy.example");
    EXPECT_EQ(client.ProxyPort(), 8080);
    EXPECT_EQ(client.ProxyType(), ProxyKind::Socks5);
    EXPECT_TRUE(client.ProxyRequiresAuth());
    EXPECT_EQ(client.ProxyUser(), "p:user");
}

// A settings dialog driven by a queue of answers. Each DoModal takes the next answer, and an empty
// queue counts as cancel. onOk runs only on OK, standing in for the user editing the settings
// before the dialog closes. shown counts how often the dialog was opened.
class ScriptedSettingsDialog final : public ServerSettingsDialog {
public:
    std::deque<bool> answers;
    std::function<void()> onOk;
    int shown = 0;

    bool DoModal() override {
        ++shown;
        const bool ok = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (ok && onOk)
            onOk();
        return ok;
    }
};

// CallWithServerSettingsRetry opens the dialog after a failed call and, on OK, makes the call
// again. On cancel it returns the last result. Here the dialog is offered for an unreachable
// server and for a wrong password.
TEST_F(ServerCallsTest, TheSettingsDialogRepeatsAFailedCall) {
    const std::string good = server.Url();
    options.SetAttribute("WebServiceURL",
                         "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/");
    ScriptedSettingsDialog dialog;
    dialog.answers = {true};
    dialog.onOk = [&] { options.SetAttribute("WebServiceURL", good); };
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(CallWithServerSettingsRetry(dialog, [&] { return ServerGetProjectList(headers); }),
              ServerResultOk);
    EXPECT_EQ(dialog.shown, 1);
    // The unreachable-server message is shown once, before the dialog opens.
    EXPECT_EQ(prompt.shown.size(), 1u);

    service.ForceError(2);
    ScriptedSettingsDialog cancel;
    // The forced error stays set, so the retry after the first OK fails again. The dialog then
    // opens a second time, and the cancel ends the loop with WrongPassword.
    cancel.answers = {true, false};
    EXPECT_EQ(CallWithServerSettingsRetry(cancel, [&] { return ServerGetProjectList(headers); }),
              ServerResultWrongPassword);
    EXPECT_EQ(cancel.shown, 2);

    // No settings mend a server's own answer, its fault or a cut reply: the
    // dialog is not offered for them.
    service.ForceError(0);
    for (const HttpResponse& odd : {HttpResponse{.status = 500,
                                   .body = "<Envelope><Body><Fault><faultstring>Disk full"
                                           "</faultstring></Fault></Body></Envelope>"},
                                    HttpResponse{.body = "<Envelope/>", .cutAfter = 3}}) {
        test::LoopbackHttpServer faulty([&](const HttpRequest&) { return odd; });
        options.SetAttribute("WebServiceURL", faulty.Url());
        ScriptedSettingsDialog untouched;
        EXPECT_EQ(CallWithServerSettingsRetry(untouched, [&] { return ServerGetProjectList(headers); }),
                  ServerResultConnectionFailed);
        EXPECT_EQ(untouched.shown, 0) << odd.body;
    }
    options.SetAttribute("WebServiceURL", good);
    // Answers of no access, unregistered users and an unknown code come back unchanged without
    // opening the dialog.
    for (const ServerResult answer : {ServerResultNoAccess, ServerResultUsersNotRegistered, 42}) {
        service.ForceError(answer);
        ScriptedSettingsDialog untouched;
        bool form = false;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(
            CallWithServerSettingsRetry(untouched, [&] { return ServerGetProject(form, NewGuid(), bytes); }),
            answer);
        EXPECT_EQ(untouched.shown, 0) << answer;
    }
}

// With a login but an empty stored password, the call is not sent. A message asks for the password
// and the settings dialog opens, and the retry after OK sends the call with the password.
TEST_F(ServerCallsTest, ALoginWithoutItsPasswordIsNotSentAndTheSettingsAreOffered) {
    LogIn("anna", "");
    ScriptedSettingsDialog dialog;
    dialog.answers = {true};
    dialog.onOk = [&] { LogIn("anna", "pw"); };
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(CallWithServerSettingsRetry(dialog, [&] { return ServerGetProjectList(headers); }),
              ServerResultOk);
    EXPECT_EQ(dialog.shown, 1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "No password is stored for the login 'anna'.\nPlease enter it in the server settings.");
    // Only the call made with the password reached the server.
    EXPECT_EQ(server.Requests().size(), 1u);

    // Registering and changing a password send no stored login.
    LogIn("anna", "");
    // The prompt count stays at the one message from above, so the empty stored password raises
    // nothing for this call.
    EXPECT_EQ(ServerChangeUserPassword(u"anna", u"pw", u"better1"), ServerResultOk);
    EXPECT_EQ(prompt.shown.size(), 1u);
}

// A second thread runs 20 row version queries while this thread rewrites the address, the proxy
// address and the proxy flag 200 times. Every query must still return Ok with the saved revision
// and author. The address is rewritten with the same value and the proxy stays off, so the changes
// never alter where a query goes.
TEST_F(ServerCallsTest, TheWatcherQueriesWhileTheSettingsChange) {
    const Guid id = NewGuid();
    int64_t revision = 0;
    std::u16string conflict;
    ASSERT_EQ(Save(id, "Watched", revision, conflict), ServerResultOk);
    std::atomic<int> answered{0};
    std::thread watcher([&] {
        for (int i = 0; i < 20; ++i) {
            std::string author;
            int64_t current = 0;
            if (ServerGetProjectRowVersion(author, current, id) == ServerResultOk && current == revision &&
                author == "anna")
                ++answered;
        }
    });
    for (int i = 0; i < 200; ++i) {
        options.SetAttribute("WebServiceURL", server.Url());
        options.SetAttribute("ProxyAddress", "proxy" + std::to_string(i));
        options.SetFlag("UseProxyServer", false);
    }
    watcher.join();
    EXPECT_EQ(answered, 20);
}

}  // namespace
}  // namespace km

namespace km {
namespace {

// The loopback server speaks TLS with a self-signed certificate for 127.0.0.1. Without a CA file
// the call fails with curl code 60 and shows one message. Once WebServiceCAFile names that
// certificate, the same call succeeds.
TEST(ServerCallsTls, ThePrivateServersAuthorityComesFromTheOptions) {
    test::TempDir dir;
    const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
    // Skipped rather than failed when the openssl command is missing, since the certificate is
    // made with it.
    if (!test::HaveProgram("openssl"))
        GTEST_SKIP() << "openssl command missing";
    ASSERT_TRUE(test::MakeCertificate(cert, key, "IP:127.0.0.1"));
    test::ProjectServiceFake service;
    service.AddUser("anna", "pw");
    test::LoopbackHttpServer server(service.Handler(), cert, key);
    Options options;
    options.Load();
    options.SetAttribute("WebServiceURL", server.Url());
    options.SetUserLogin("anna", false);
    options.SetUserPassword("pw", false);
    ScriptedPrompt prompt;
    std::vector<ProjectHeader> headers;
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultConnectionFailed);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0).rfind(
                  "Cannot connect to server.\nThe server could not be reached. Error code: 60 (", 0),
              0u)
        << prompt.Text(0);
    options.SetAttribute("WebServiceCAFile", cert);
    EXPECT_EQ(ServerGetProjectList(headers), ServerResultOk);
    EXPECT_EQ(server.Requests().size(), 1u);  // the refused attempt sent nothing
}

}  // namespace
}  // namespace km
