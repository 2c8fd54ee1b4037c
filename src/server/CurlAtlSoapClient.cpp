#include "server/CurlAtlSoapClient.h"

#include <curl/curl.h>

#include <memory>

#include "core/Options.h"
#include "core/TextBounds.h"
#include "core/TextEncoding.h"
#include "server/CurlCallbacks.h"
#include "server/CurlPerform.h"
#include "server/SoapOperations.h"
#include "server/SoapSaxParser.h"

namespace km {
namespace {

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string_view TrimHeaderLine(std::string_view line) {
    constexpr std::string_view kBlank = " \t\r\n";
    const size_t first = line.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(kBlank) - first + 1);
}

// What is kept of a fault's text or a redirect's target: a message, not a
// document.
constexpr size_t kMaxFaultTextBytes = 4096;
constexpr size_t kMaxLocationBytes = 1024;

// Finds the first element named faultstring (without a namespace, as a
// plain XPath name test would) and collects its own text children.
class FaultHandler final : public SaxHandler {
public:
    bool StartElement(std::string_view name, std::string_view ns, std::span<const Attribute>) override {
        ++depth_;
        if (!found_ && name == "faultstring" && ns.empty()) {
            found_ = true;
            faultDepth_ = depth_;
        }
        return true;
    }
    bool EndElement() override {
        if (depth_-- == faultDepth_)
            faultDepth_ = -1;
        return true;
    }
    bool Characters(std::string_view text) override {
        if (depth_ != faultDepth_)
            return true;
        // Only the start is kept (a hostile server may send megabytes): one
        // byte beyond the bound tells that the text was cut, and the parse
        // stops there instead of reading the rest.
        text_.append(text.substr(0, kMaxFaultTextBytes + 1 - text_.size()));
        return !Full();
    }
    // The bound is reached: the parse was stopped on purpose.
    bool Full() const { return text_.size() > kMaxFaultTextBytes; }
    std::string Text() const { return BoundUtf8Text(text_, kMaxFaultTextBytes); }
    bool Found() const { return found_; }

private:
    int depth_ = 0;
    int faultDepth_ = -1;
    bool found_ = false;
    std::string text_;
};

}  // namespace

CurlAtlSoapClient::CurlAtlSoapClient() : url_(Options::GetDefaultWebServiceURL()) {}

CurlAtlSoapClient::~CurlAtlSoapClient() {
    CleanupClient();
}

void CurlAtlSoapClient::SetUrl(std::u16string_view url) {
    url_ = WideToUtf8(url);
}

void CurlAtlSoapClient::SetProxy(std::u16string_view host, uint16_t port) {
    proxyHost_ = WideToUtf8(host);
    proxyPort_ = port;
    proxyType_ = ProxyKind::Http;
}

void CurlAtlSoapClient::SetProxyAuth(std::u16string_view type, bool requiresAuth, std::u16string_view user,
                                     std::u16string_view password) {
    if (type == u"SOCKS4")
        proxyType_ = ProxyKind::Socks4;
    else if (type == u"SOCKS5")
        proxyType_ = ProxyKind::Socks5;
    else
        proxyType_ = ProxyKind::Http;
    proxyRequiresAuth_ = requiresAuth;
    proxyUser_ = WideToUtf8(user);
    proxyPassword_ = WideToUtf8(password);
}

bool CurlAtlSoapClient::ApplyProxy(void* handle) const {
    if (proxyHost_.empty())
        return true;
    CURL* curl = static_cast<CURL*>(handle);
    if (curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost_.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxyPort_)) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(proxyType_)) != CURLE_OK)
        return false;
    // The configured proxy is meant for every host, whatever the process
    // environment's no_proxy list says.
    if (curl_easy_setopt(curl, CURLOPT_NOPROXY, "") != CURLE_OK)
        return false;
    if (!proxyRequiresAuth_)
        return true;
    return curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY)) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser_.c_str()) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str()) == CURLE_OK;
}

HRESULT CurlAtlSoapClient::SendRequest(std::u16string_view soapActionLine) {
    const std::string actionLine = WideToUtf8(soapActionLine);
    errorText_.clear();
    serverDate_.reset();
    // Until the transfer has run, a failure is one of its set-up.
    failure_ = TransportFailure::Other;

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return E_FAIL;
    CURL* curl = handle.get();
    CurlReplyBuffer reply;
    reply.maxBytes = maxReplyBytes_;
    reply.handle = curl;
    reply.maxErrorBytes = kMaxMessageReplyBytes;
    CurlRequestBody body{requestStream_, 0};

    if (!CollectReplyInto(curl, reply) || curl_easy_setopt(curl, CURLOPT_POST, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK)
        return E_FAIL;
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    if (curl_easy_setopt(curl, CURLOPT_READFUNCTION, CurlReadFromBody) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_READDATA, &body) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, CurlSeekBody) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, &body) != CURLE_OK)
        return E_FAIL;
    if (timeoutMs_ != 0 &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_)) != CURLE_OK)
        return E_FAIL;
    if (curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_)) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) != CURLE_OK)
        return E_FAIL;
    if (!ApplyProxy(curl))
        return E_FAIL;
    if (stop_.stop_possible()) {
        // libcurl asks this several times a second, also while it connects.
        constexpr curl_xferinfo_callback stopped = [](void* token, curl_off_t, curl_off_t, curl_off_t,
                                                      curl_off_t) -> int {
            return static_cast<const std::stop_token*>(token)->stop_requested() ? 1 : 0;
        };
        if (curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopped) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop_) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) != CURLE_OK)
            return E_FAIL;
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& line :
         {std::string(TrimHeaderLine(actionLine)), std::string("Content-Type: text/xml; charset=utf-8"),
          std::string("Accept: text/xml")}) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            return E_FAIL;
        headers.release();
        headers.reset(grown);
    }
    if (curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestStream_.size())) !=
            CURLE_OK)
        return E_FAIL;
    // The server's certificate and host name are checked: login and password
    // travel in the body.
    if (curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
        (!caFile_.empty() && curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str()) != CURLE_OK))
        return E_FAIL;

    const CURLcode transfer = PerformStoppable(curl, stop_);
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return E_FAIL;

    // An interim "100 Continue" is no answer: a proxy that takes a large
    // upload after it and then drops the connection ended the transfer
    // before any reply, as it would for a small upload.
    if (status >= 100 && status < 200 && transfer != CURLE_OK) {
        SetCurlErrorText(transfer);
        return E_FAIL;
    }
    if (status == 500) {
        responseStream_.SetData(std::move(reply.bytes));
        SetSoapFaultText();
        responseStream_.Clear();
        return E_FAIL;
    }
    if (status != 0 && status != 200) {
        SetHttpErrorText(status);
        if (status >= 300 && status < 400)
            NoteRedirect(curl);
        return E_FAIL;
    }
    if (transfer != CURLE_OK) {
        SetCurlErrorText(transfer);
        return E_FAIL;
    }
    failure_ = TransportFailure::None;
    NoteServerDate(curl);
    responseStream_.SetData(std::move(reply.bytes));
    return S_OK;
}

void CurlAtlSoapClient::NoteServerDate(void* handle) {
    curl_header* date = nullptr;
    if (curl_easy_header(static_cast<CURL*>(handle), "Date", 0, CURLH_HEADER, -1, &date) != CURLHE_OK ||
        !date || !date->value)
        return;
    const time_t seconds = curl_getdate(date->value, nullptr);
    if (seconds > 0)
        serverDate_ = std::chrono::seconds(seconds);
}

void CurlAtlSoapClient::SetSoapFaultText() {
    FaultHandler handler;
    const bool read = ParseXmlStream(responseStream_, handler) || handler.Full();
    // Only the service answers with a SOAP fault. A proxy or web server in
    // front of it sends a page of its own with the same status, which says
    // nothing of whether the service did the work: a save may be stored.
    failure_ = read && handler.Found() ? TransportFailure::ServerFault : TransportFailure::ErrorPage;
    if (!read)
        return;
    if (std::string text = handler.Text(); !text.empty())
        errorText_ = "SOAP Error: " + text;
}

void CurlAtlSoapClient::SetHttpErrorText(long status) {
    failure_ = TransportFailure::HttpError;
    errorText_ = "HTTP Response: " + std::to_string(status);
    // Empty parentheses would read as a reply without words.
    if (const std::string_view reason = HttpReasonPhrase(status); !reason.empty()) {
        errorText_ += " (";
        errorText_ += reason;
        errorText_ += ")";
    }
}

void CurlAtlSoapClient::NoteRedirect(void* handle) {
    // Redirects are never followed (the body would go to an address the
    // user did not choose); the user learns where the server points.
    failure_ = TransportFailure::Redirected;
    char* target = nullptr;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target &&
        *target)
        errorText_ += ", Location: " + BoundUtf8Text(target, kMaxLocationBytes);
}

void CurlAtlSoapClient::SetCurlErrorText(int code) {
    failure_ = ClassifyCurlResult(code);
    errorText_ = "Error code: " + std::to_string(code) + " (";
    errorText_ += curl_easy_strerror(static_cast<CURLcode>(code));
    errorText_ += ")";
}

}  // namespace km
