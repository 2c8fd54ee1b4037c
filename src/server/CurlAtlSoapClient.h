#pragma once
// Carries one request of the project web service to the server as an HTTP
// POST made with libcurl and keeps the reply for the SOAP reader. Every
// failure ends in a one-line error text for the "Cannot connect to server."
// message. A transport serves exactly one operation; nothing (connection,
// cookie) is kept between calls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "server/HResult.h"
#include "server/ReadStreamOnString.h"
#include "server/TransportFailure.h"

namespace km {

enum class ProxyKind : int32_t { Http = 0, Socks4 = 4, Socks5 = 5 };

class CurlAtlSoapClient {
public:
    CurlAtlSoapClient();
    ~CurlAtlSoapClient();
    CurlAtlSoapClient(const CurlAtlSoapClient&) = delete;
    CurlAtlSoapClient& operator=(const CurlAtlSoapClient&) = delete;

    void SetUrl(std::u16string_view url);
    // An empty host means no proxy at all, not even one that the process
    // environment names. Resets the proxy type to HTTP.
    void SetProxy(std::u16string_view host, uint16_t port);
    // "SOCKS4" and "SOCKS5" (exactly) select those; anything else is HTTP.
    // The credentials are kept either way but only sent when required.
    void SetProxyAuth(std::u16string_view type, bool requiresAuth, std::u16string_view user,
                      std::u16string_view password);
    // A PEM file of certificate authorities for a private server; empty: the
    // system's store only.
    void SetCaFile(std::string path) { caFile_ = std::move(path); }
    // The whole transfer; 0 means no limit.
    void SetTimeout(int32_t milliseconds) { timeoutMs_ = milliseconds; }
    void SetConnectTimeout(int32_t milliseconds) { connectTimeoutMs_ = milliseconds; }
    void SetMaxReplyBytes(size_t bytes) { maxReplyBytes_ = bytes; }
    // A transfer under way ends soon after stop is requested (a failed call).
    void SetStopToken(std::stop_token stop) { stop_ = std::move(stop); }

    // soapActionLine: "SOAPAction: ..." as the proxy passes it, CR LF included.
    HRESULT SendRequest(std::u16string_view soapActionLine);
    std::string GetErrorText() const { return errorText_; }
    // What kind of failure the error text tells of; None after a transfer
    // that succeeded.
    TransportFailure GetFailure() const { return failure_; }
    // The Date of the service's answer to the last transfer that succeeded,
    // in seconds since the epoch; none when it carried none that reads.
    std::optional<std::chrono::seconds> GetServerDate() const { return serverDate_; }

    // What the web-service proxy writes before and reads after a send.
    std::string& RequestStream() { return requestStream_; }
    ReadStreamOnString& ResponseStream() { return responseStream_; }
    void CleanupClient() { std::string().swap(requestStream_); }

    const std::string& Url() const { return url_; }
    const std::string& ProxyHost() const { return proxyHost_; }
    uint16_t ProxyPort() const { return proxyPort_; }
    ProxyKind ProxyType() const { return proxyType_; }
    bool ProxyRequiresAuth() const { return proxyRequiresAuth_; }
    const std::string& ProxyUser() const { return proxyUser_; }
    const std::string& CaFile() const { return caFile_; }
    int32_t Timeout() const { return timeoutMs_; }

    static constexpr int32_t kConnectTimeoutMs = 10000;
    // Far above a large project's upload, far below what would hurt.
    static constexpr size_t kDefaultMaxReplyBytes = size_t{1} << 30;

private:
    bool ApplyProxy(void* curl) const;
    void SetSoapFaultText();
    void SetHttpErrorText(long status);
    void NoteRedirect(void* curl);
    void SetCurlErrorText(int code);
    void NoteServerDate(void* curl);

    std::string url_;
    std::string proxyHost_;
    uint16_t proxyPort_ = 0;
    ProxyKind proxyType_ = ProxyKind::Http;
    bool proxyRequiresAuth_ = false;
    // Kept apart so that a colon in the user name cannot split it.
    std::string proxyUser_;
    std::string proxyPassword_;
    std::string caFile_;
    std::string requestStream_;
    int32_t timeoutMs_ = 0;
    std::stop_token stop_;
    int32_t connectTimeoutMs_ = kConnectTimeoutMs;
    size_t maxReplyBytes_ = kDefaultMaxReplyBytes;
    ReadStreamOnString responseStream_;
    std::string errorText_;
    TransportFailure failure_ = TransportFailure::Other;
    std::optional<std::chrono::seconds> serverDate_;
};

// The reason phrase of an HTTP status as the error text shows it; empty for
// a status that the table lacks.
std::string_view HttpReasonPhrase(long status);

}  // namespace km
