// Requests through real proxies on loopback: tinyproxy (HTTP, Basic
// authentication) and microsocks (SOCKS5, user name and password).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server/CurlAtlSoapClient.h"
#include "server/ServerTestTools.h"
#include "server/peer/LoopbackHttpServer.h"

namespace km {
namespace {

using test::HttpRequest;
using test::HttpResponse;

// Polls up to 100 times, 50 ms apart (about five seconds), until something accepts TCP connections
// on the loopback port, since a started proxy may not be listening yet.
bool WaitForPort(int port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A new socket is made for each attempt, as a socket whose connect failed is not reused.
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class ProxyTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The target server answers every request with the same body, so receiving <through/> shows
    // that the request got past the proxy.
    test::LoopbackHttpServer server{[](const HttpRequest&) {
        HttpResponse r;
        r.body = "<through/>";
        return r;
    }};
    // The free port is picked before the proxy starts, and then given to it through its config or
    // command line.
    int proxyPort = test::UnusedLoopbackPort();

    // The proxy and its credentials must be set on the client before this; it points the client at
    // the server and sends one request with a SOAPAction header.
    HRESULT Send(CurlAtlSoapClient& client) {
        test::PrepareTransport(client, server.Url());
        return client.SendRequest(u"SOAPAction: \"x\"\r\n");
    }
};

TEST_F(ProxyTest, HttpProxyWithBasicAuthentication) {
    if (!test::HaveProgram("tinyproxy"))
        GTEST_SKIP() << "tinyproxy missing (scripts/install-deps installs it)";
    const std::string config = dir.File("tinyproxy.conf");
    // Basic authentication as kuser, with only loopback clients allowed; -d keeps tinyproxy in the
    // foreground as the ChildProcess's own child.
    test::WriteText(config, "Port " + std::to_string(proxyPort) +
                                "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                "BasicAuth kuser s3cret\nLogLevel Critical\n");
    test::ChildProcess proxy({"tinyproxy", "-d", "-c", config});
    ASSERT_TRUE(proxy.Started());
    ASSERT_TRUE(WaitForPort(proxyPort));

    CurlAtlSoapClient withoutAuth;
    withoutAuth.SetProxy(u"127.0.0.1", static_cast<uint16_t>(proxyPort));
    withoutAuth.SetProxyAuth(u"HTTP", false, u"kuser", u"s3cret");  // kept, not sent
    EXPECT_EQ(Send(withoutAuth), E_FAIL);
    // The error text carries the proxy's status code and reason.
    EXPECT_EQ(withoutAuth.GetErrorText(), "HTTP Response: 407 (Proxy Authentication Required)");

    CurlAtlSoapClient wrong;
    wrong.SetProxy(u"127.0.0.1", static_cast<uint16_t>(proxyPort));
    wrong.SetProxyAuth(u"HTTP", true, u"kuser", u"guess");
    EXPECT_EQ(Send(wrong), E_FAIL);
    // tinyproxy refuses a wrong password with 401 rather than 407.
    EXPECT_EQ(wrong.GetErrorText().rfind("HTTP Response: 40", 0), 0u) << wrong.GetErrorText();

    CurlAtlSoapClient client;
    client.SetProxy(u"127.0.0.1", static_cast<uint16_t>(proxyPort));
    client.SetProxyAuth(u"HTTP", true, u"kuser", u"s3cret");
    ASSERT_EQ(Send(client), S_OK) << client.GetErrorText();
    EXPECT_EQ(test::ResponseText(client), "<through/>");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);  // the refused attempts never reached the server
    EXPECT_EQ(requests[0].Header("SOAPAction"), "\"x\"");
    EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "");  // the proxy keeps the credentials
}

TEST_F(ProxyTest, Socks5ProxyWithAColonInTheUserName) {
    if (!test::HaveProgram("microsocks"))
        GTEST_SKIP() << "microsocks missing (scripts/install-deps installs it)";
    // Both the user name and the password hold colons, so splitting a joined user:password at a
    // colon would give the proxy a different pair.
    test::ChildProcess proxy(
        {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(proxyPort), "-u", "team:lead", "-P", "pa:ss"});
    ASSERT_TRUE(proxy.Started());
    ASSERT_TRUE(WaitForPort(proxyPort));

    CurlAtlSoapClient client;
    client.SetProxy(u"127.0.0.1", static_cast<uint16_t>(proxyPort));
    client.SetProxyAuth(u"SOCKS5", true, u"team:lead", u"pa:ss");
    ASSERT_EQ(Send(client), S_OK) << client.GetErrorText();
    EXPECT_EQ(test::ResponseText(client), "<through/>");

    CurlAtlSoapClient wrong;
    wrong.SetProxy(u"127.0.0.1", static_cast<uint16_t>(proxyPort));
    // These are the same characters joined as team:lead:pa:ss but split at another colon, so the
    // pair is wrong and refused. The failure text is a curl error code, not an HTTP status.
    wrong.SetProxyAuth(u"SOCKS5", true, u"team", u"lead:pa:ss");
    EXPECT_EQ(Send(wrong), E_FAIL);
    EXPECT_EQ(wrong.GetErrorText().rfind("Error code: ", 0), 0u) << wrong.GetErrorText();
}

}  // namespace
}  // namespace km
