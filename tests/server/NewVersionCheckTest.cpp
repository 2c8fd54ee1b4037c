// The new-version check: the version file read as published, and fetched
// from a local HTTPS server whose self-signed certificate is the CA file.

#include <gtest/gtest.h>

#include <atomic>

#include "server/CurlCallbacks.h"
#include "server/NewVersionCheck.h"
#include "server/ServerTestTools.h"
#include "server/peer/LoopbackHttpServer.h"

namespace km {
namespace {

using test::HttpRequest;
using test::HttpResponse;

std::string Pad(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_DIZ_INFO><Program_Info><Program_Name>Kestrelmonde"
           "</Program_Name><Program_Version>" +
           version + "</Program_Version></Program_Info></XML_DIZ_INFO>";
}

TEST(ParsePadVersion, ComparesWithTheBuiltInVersion) {
    struct Case {
        std::string bytes;
        bool error, newer;
    };
    const Case cases[] = {
        {Pad("7.0"), false, true},
        {Pad("6.60"), false, true},
        {Pad("6.51"), false, true},
        {Pad("6.50"), false, false},
        {Pad("6.5"), false, false},  // minor 5, not 50
        {Pad("5.99"), false, false},
        {Pad("seven"), false, false},
        {"<XML_DIZ_INFO/>", false, false},  // no version: no error
        {"not xml at all", true, false},
        {"", true, false},
        // An external entity is neither fetched nor read.
        {"<!DOCTYPE x [<!ENTITY v SYSTEM "
         "\"file:///etc/hostname\">]><x><Program_Version>&v;</Program_Version></x>",
         false, false},
    };
    for (const Case& c : cases) {
        const PadResult result = ParsePadVersion(c.bytes);
        EXPECT_EQ(result.error, c.error) << c.bytes;
        EXPECT_EQ(result.newer, c.newer) << c.bytes;
    }
}

class NewVersionDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveProgram("openssl"))
            GTEST_SKIP() << "openssl command missing";
        ASSERT_TRUE(test::MakeCertificate(cert, key, "IP:127.0.0.1"));
    }

    NewVersionCheckSettings Settings(const test::LoopbackHttpServer& server) const {
        NewVersionCheckSettings settings;
        settings.url = server.Url("/downloads/kestrelmonde_pad_file.xml");
        settings.caFile = cert;
        settings.totalTimeoutMs = 1000;
        return settings;
    }

    test::TempDir dir;
    std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
    std::string body;
    int status = 200;
    int delayMs = 0;
    std::function<HttpResponse(const HttpRequest&)> handler = [this](const HttpRequest&) {
        HttpResponse response;
        response.status = status;
        response.reason = status == 200 ? "OK" : "Not Found";
        response.contentType = "text/xml";
        response.body = body;
        response.delayMs = delayMs;
        return response;
    };
};

TEST_F(NewVersionDownloadTest, ReadsThePublishedVersionOverVerifiedHttps) {
    test::LoopbackHttpServer server(handler, cert, key);
    const ConnectionSettings noProxy;
    for (const auto& [version, newer] : {std::pair{"7.0", true}, {"6.50", false}, {"6.49", false}}) {
        body = Pad(version);
        EXPECT_EQ(CheckForNewVersion(Settings(server), noProxy), newer) << version;
    }
    const HttpRequest request = server.Requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/downloads/kestrelmonde_pad_file.xml");
    EXPECT_EQ(request.Header("User-Agent"), "Kestrelmonde 6.50");
}

TEST_F(NewVersionDownloadTest, EveryFailureIsNoNewerVersionAfterTheSecondAttempt) {
    test::LoopbackHttpServer server(handler, cert, key);
    const ConnectionSettings noProxy;
    body = Pad("9.0");
    NewVersionCheckSettings untrusted = Settings(server);
    untrusted.caFile.clear();
    EXPECT_FALSE(CheckForNewVersion(untrusted, noProxy));

    NewVersionCheckSettings plain = Settings(server);
    plain.url.replace(0, 5, "http");  // only https is spoken
    EXPECT_FALSE(CheckForNewVersion(plain, noProxy));

    status = 404;
    EXPECT_FALSE(CheckForNewVersion(Settings(server), noProxy));
    status = 200;
    body = "garbage";
    EXPECT_FALSE(CheckForNewVersion(Settings(server), noProxy));
    body = Pad("9.0");
    delayMs = 3000;
    EXPECT_FALSE(CheckForNewVersion(Settings(server), noProxy));
    delayMs = 0;
    // A failed first attempt is tried again: each case above asked twice.
    EXPECT_EQ(server.Requests().size(), 6u);
}

// The version file is a few kilobytes: a reply beyond the bound of the
// server client's messages is refused, and nothing of it is read as a
// version.
TEST_F(NewVersionDownloadTest, AReplyBeyondTheBoundIsNoVersion) {
    test::LoopbackHttpServer server(handler, cert, key);
    const ConnectionSettings noProxy;
    // A version file grown to the given size with a comment after it.
    const auto padded = [](size_t size) {
        std::string text = Pad("9.0") + "<!--";
        text.append(size - text.size() - 3, 'x');
        return text + "-->";
    };
    body = padded(kMaxMessageReplyBytes);
    EXPECT_TRUE(CheckForNewVersion(Settings(server), noProxy));
    body = padded(kMaxMessageReplyBytes + 1);
    EXPECT_FALSE(CheckForNewVersion(Settings(server), noProxy));
    body = padded(size_t{64} << 20);
    EXPECT_FALSE(CheckForNewVersion(Settings(server), noProxy));
}

TEST_F(NewVersionDownloadTest, TheOptionsProxyIsUsedAndABadPortFailsTheAttempt) {
    test::LoopbackHttpServer server(handler, cert, key);
    body = Pad("7.0");
    ConnectionSettings viaNowhere;
    viaNowhere.useProxyServer = false;  // an address is used all the same
    viaNowhere.proxyAddress = "127.0.0.1";
    viaNowhere.proxyPort = std::to_string(test::UnusedLoopbackPort());
    EXPECT_FALSE(DownloadPadFile(Settings(server), [&](CURL* c) {
                     return SetCurlProxyFromOptions(c, viaNowhere);
                 }).newer);
    EXPECT_TRUE(server.Requests().empty());
    viaNowhere.proxyPort = "70000";
    EXPECT_TRUE(DownloadPadFile(Settings(server), [&](CURL* c) {
                    return SetCurlProxyFromOptions(c, viaNowhere);
                }).error);
    // Then the environment's proxy: none here, so the server answers.
    EXPECT_TRUE(CheckForNewVersion(Settings(server), viaNowhere));
}

}  // namespace
}  // namespace km
