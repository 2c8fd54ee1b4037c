// The transport against a real HTTP(S) server on loopback.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "server/CurlAtlSoapClient.h"
#include "server/ServerTestTools.h"
#include "server/peer/LoopbackHttpServer.h"

namespace km {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

// Builds a canned reply for the loopback server from status, reason and body; fields not set here
// (delay, drop, announced length) keep whatever HttpResponse starts with.
HttpResponse Answer(int status, const std::string& reason, const std::string& body) {
    HttpResponse response;
    response.status = status;
    response.reason = reason;
    response.body = body;
    return response;
}

// Renders a curl code the way the client's error text is expected to read, "Error code: N
// (message)", taking the message from curl itself so the tests follow the installed library's
// wording.
std::string CurlText(CURLcode code) {
    return "Error code: " + std::to_string(code) + " (" + curl_easy_strerror(code) + ")";
}

// One request checks the whole outgoing shape: method, path, body bytes, the fixed Content-Type
// and Accept values, the caller's SOAPAction line, and that the Cookie header reads empty.
TEST(CurlAtlSoapClient, PostsTheBodyWithTheThreeHeaders) {
    LoopbackHttpServer server([](const HttpRequest&) { return Answer(200, "OK", "<reply/>"); });
    CurlAtlSoapClient client;
    test::PrepareTransport(client, server.Url(), "<soap:Envelope>\xc3\xa9</soap:Envelope>");
    // The action line is passed with leading blanks and a trailing CR LF so that the trimming
    // checked below is exercised.
    ASSERT_EQ(client.SendRequest(u"  SOAPAction: \"http://kestrelmonde.org/KWS/RemoveProject\"\r\n"), S_OK);
    EXPECT_EQ(client.GetErrorText(), "");
    EXPECT_EQ(test::ResponseText(client), "<reply/>");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    // The target is the path part of the URL that PrepareTransport was given from server.Url().
    EXPECT_EQ(r.target, "/KWS/KWS.asmx");
    EXPECT_EQ(r.body, "<soap:Envelope>\xc3\xa9</soap:Envelope>");
    // Content-Length must match the body's size in bytes as it arrived, which matters because the
    // body holds bytes outside ASCII.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(r.Header("Accept"), "text/xml");
    // The line goes out trimmed: no stray CR LF inside the header block.
    EXPECT_EQ(r.Header("SOAPAction"), "\"http://kestrelmonde.org/KWS/RemoveProject\"");
    EXPECT_EQ(r.Header("Cookie"), "");
}

// Each case starts its own server answering with a fixed status, reason and body, then checks the
// HRESULT, error text and failure kind the client derives. The reason phrase the server sends
// never reaches the text: 421 sent as "Misdirected" and 307 sent with no reason both get the
// client's own wording, so the text comes from the status alone.
TEST(CurlAtlSoapClient, TurnsEveryStatusIntoItsErrorText) {
    using F = TransportFailure;
    // The faultstring holds an escaped ampersand and the expected text shows it unescaped, so the
    // fault is read through the XML parser rather than copied raw.
    const std::string fault =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Disk &amp; database full"
        "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    // One row per status: what the server sends, then the HRESULT, error text and TransportFailure
    // the client must report.
    struct Case {
        int status;
        std::string reason;
        std::string body;
        HRESULT hr;
        std::string error;
        TransportFailure failure;
    } cases[] = {
        {500, "Internal Server Error", fault, E_FAIL, "SOAP Error: Disk & database full", F::ServerFault},
        // A 500 without the service's fault is a page of something in front
        // of it (a proxy, a web server), which tells nothing of the service.
        {500, "Internal Server Error", "<html><body>Oops</body></html>", E_FAIL, "", F::ErrorPage},
        {500, "Internal Server Error", "<html><body>Oops", E_FAIL, "", F::ErrorPage},
        {500, "Internal Server Error", "<soap:Fault xmlns:soap=\"urn:x\"><faultstring/></soap:Fault>", E_FAIL,
         "", F::ServerFault},
        {421, "Misdirected", "", E_FAIL,
         "HTTP Response: 421 (There are too many connections from your internet address)", F::HttpError},
        {404, "Not Found", "<html/>", E_FAIL, "HTTP Response: 404 (Not Found)", F::HttpError},
        {302, "Found", "", E_FAIL, "HTTP Response: 302 (Found)", F::Redirected},
        {301, "Moved", "", E_FAIL, "HTTP Response: 301 (Moved Permanently)", F::Redirected},
        {307, "", "", E_FAIL, "HTTP Response: 307 (Temporary Redirect)", F::Redirected},
        // A status the table lacks shows no empty parentheses.
        {599, "Odd", "", E_FAIL, "HTTP Response: 599", F::HttpError},
        // An empty or foreign body with 200 passes; the reader refuses it later.
        {200, "OK", "", S_OK, "", F::None},
    };
    // A 500 only counts as ServerFault when a soap:Fault is found; HTML, even truncated HTML, is
    // ErrorPage with empty text, while a fault with an empty faultstring is still ServerFault with
    // empty text.
    for (const Case& c : cases) {
        // The handler captures the row by reference and lives only for this iteration; a fresh
        // server and client per row keep connections and state from carrying over between cases.
        LoopbackHttpServer server([&](const HttpRequest&) {
            HttpResponse r = Answer(c.status, c.reason, c.body);
            return r;
        });
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url());
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), c.hr) << c.status;
        EXPECT_EQ(client.GetErrorText(), c.error) << c.status;
        // The body is streamed too, since the three 500 rows share a status and differ only there.
        EXPECT_EQ(client.GetFailure(), c.failure) << c.status << " " << c.body;
    }
}

TEST(CurlAtlSoapClient, ReportsTransferFailures) {
    {
        CurlAtlSoapClient client;
        // Nothing listens on this port, so the connect is refused at once and reported as
        // CURLE_COULDNT_CONNECT.
        test::PrepareTransport(client,
                               "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/KWS");
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_COULDNT_CONNECT));
    }
    {
        LoopbackHttpServer server([](const HttpRequest&) {
            HttpResponse r = Answer(200, "OK", "<late/>");
            r.delayMs = 5000;
            return r;
        });
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url());
        // The server holds its reply for 5000 ms; this timeout must end the call first, and the
        // elapsed-time check under 4 s shows the client gave up instead of waiting.
        client.SetTimeout(300);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_OPERATION_TIMEDOUT));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    // A reply that announces more than the cap is refused on its headers,
    // before its body is held: one that then sends only a little of it
    // would otherwise end as a short transfer.
    for (const size_t sent : {size_t{5000}, size_t{10}}) {
        // The reply claims 5000 bytes in Content-Length but sends either all 5000 or just 10; with
        // a cap of 1000 both must fail the same way, proving the refusal comes from the header.
        LoopbackHttpServer server([sent](const HttpRequest&) {
            HttpResponse r = Answer(200, "OK", std::string(sent, 'x'));
            r.announcedLength = 5000;
            return r;
        });
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url());
        client.SetMaxReplyBytes(1000);
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_FILESIZE_EXCEEDED)) << sent;
        // Nothing of the refused body is left for the reader.
        EXPECT_EQ(test::ResponseText(client), "");
    }
    // A reply dropped after the whole upload: a large one first got "100
    // Continue", which is no answer, and reads as the small one does.
    for (const size_t uploaded : {size_t{100}, size_t{3} << 20}) {
        // The server reads the whole upload and closes without answering; uploads of 100 bytes and
        // 3 << 20 = 3145728 bytes must both end as ReplyCut.
        LoopbackHttpServer server([](const HttpRequest&) {
            HttpResponse r = Answer(200, "OK", "<lost/>");
            r.drop = true;
            return r;
        });
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url(), std::string(uploaded, 'u'));
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_GOT_NOTHING)) << uploaded;
        EXPECT_EQ(client.GetFailure(), TransportFailure::ReplyCut) << uploaded;
        ASSERT_EQ(server.Requests().size(), 1u);
        // The full upload reached the server in both sizes, so the failure lies after sending, not
        // during it.
        EXPECT_EQ(server.Requests()[0].body.size(), uploaded);
    }
    // Only HTTP and HTTPS are accepted; file, ftp and gopher URLs all fail with the same
    // unsupported-protocol code.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        CurlAtlSoapClient client;
        test::PrepareTransport(client, url);
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_UNSUPPORTED_PROTOCOL)) << url;
    }
}

// Both proxy variables point at a port where nothing listens, so success proves a client with no
// proxy set goes straight to the server.
TEST(CurlAtlSoapClient, WithoutAProxyIgnoresTheEnvironmentsProxy) {
    LoopbackHttpServer server([](const HttpRequest&) { return Answer(200, "OK", "<direct/>"); });
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
    setenv("http_proxy", dead.c_str(), 1);
    setenv("ALL_PROXY", dead.c_str(), 1);
    CurlAtlSoapClient client;
    test::PrepareTransport(client, server.Url());
    const HRESULT hr = client.SendRequest(u"SOAPAction: \"x\"\r\n");
    // Unset right after the call so no later test in this process sees the dead proxy.
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    EXPECT_EQ(hr, S_OK) << client.GetErrorText();
    EXPECT_EQ(test::ResponseText(client), "<direct/>");
}

// Type strings match exactly: only "SOCKS4" and "SOCKS5" select a SOCKS kind, while lowercase,
// empty or a trailing space fall back to Http.
TEST(CurlAtlSoapClient, KeepsTheProxySettingsAsGiven) {
    struct Case {
        std::u16string type;
        ProxyKind kind;
    } cases[] = {{u"SOCKS4", ProxyKind::Socks4}, {u"SOCKS5", ProxyKind::Socks5},
                 {u"socks4", ProxyKind::Http},   {u"HTTP", ProxyKind::Http},
                 {u"", ProxyKind::Http},         {u"SOCKS5 ", ProxyKind::Http}};
    for (const Case& c : cases) {
        CurlAtlSoapClient client;
        client.SetProxy(u"proxy.example", 3128);
        client.SetProxyAuth(c.type, false, u"us:er", u"pw");
        EXPECT_EQ(client.ProxyType(), c.kind);
        EXPECT_EQ(client.ProxyUser(), "us:er");  // kept even when not required
        EXPECT_FALSE(client.ProxyRequiresAuth());
        client.SetProxy(u"proxy.example", 1080);  // resets the type
        EXPECT_EQ(client.ProxyType(), ProxyKind::Http);
    }
    CurlAtlSoapClient fresh;
    EXPECT_EQ(fresh.ProxyHost(), "");
    EXPECT_EQ(fresh.Timeout(), 0);
    // rfind with position 0 is a starts-with test: a fresh client's URL begins with https.
    EXPECT_EQ(fresh.Url().rfind("https://", 0), 0u);
}

class TlsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The files sit in the fixture's temporary folder and go with it.
    std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
    std::string otherCert = dir.File("other.pem"), otherKey = dir.File("other-key.pem");

    void SetUp() override {
        if (!test::HaveProgram("openssl"))
            GTEST_SKIP() << "openssl command missing";
        ASSERT_TRUE(test::MakeCertificate(cert, key, "DNS:localhost,IP:127.0.0.1"));
        ASSERT_TRUE(test::MakeCertificate(otherCert, otherKey, "DNS:elsewhere.example"));
    }
};

// Without a CA file the handshake fails verification; with the server's own certificate as CA file
// it succeeds by IP and by name, as the certificate lists both.
TEST_F(TlsTest, ASelfSignedServerIsTrustedOnlyThroughItsCaFile) {
    LoopbackHttpServer server([](const HttpRequest&) { return Answer(200, "OK", "<secure/>"); }, cert, key);
    {
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url());
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
        EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_PEER_FAILED_VERIFICATION));
    }
    for (const char* host : {"127.0.0.1", "localhost"}) {
        CurlAtlSoapClient client;
        test::PrepareTransport(client, server.Url("/KWS/KWS.asmx", host));
        client.SetCaFile(cert);
        EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), S_OK) << client.GetErrorText();
        EXPECT_EQ(test::ResponseText(client), "<secure/>");
    }
}

// The certificate is trusted through the CA file but names another host, so the name check alone
// fails the handshake.
TEST_F(TlsTest, ACertificateForAnotherHostIsRefused) {
    LoopbackHttpServer server([](const HttpRequest&) { return Answer(200, "OK", "<secure/>"); }, otherCert,
                              otherKey);
    CurlAtlSoapClient client;
    test::PrepareTransport(client, server.Url());
    client.SetCaFile(otherCert);
    EXPECT_EQ(client.SendRequest(u"SOAPAction: \"x\"\r\n"), E_FAIL);
    EXPECT_EQ(client.GetErrorText(), CurlText(CURLE_PEER_FAILED_VERIFICATION));
    // No request reached the handler, so the refusal happened during TLS, before any HTTP was
    // sent.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace km
