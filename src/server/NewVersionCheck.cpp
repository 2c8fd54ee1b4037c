/*
 * Each download attempt uses its own libcurl easy handle, collects the body into a bounded buffer
 * and parses it with libxml2. The first Program_Version node is then compared with the built-in
 * major.minor. CheckForNewVersion makes up to two attempts: first with the options' proxy, then
 * with libcurl's environment-based proxy choice. The first attempt that both downloads and parses
 * decides the answer. Every failure path returns a PadResult with error still true, and callers
 * turn that into false.
 */
#include "server/NewVersionCheck.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <charconv>
#include <cstdio>
#include <memory>

#include "server/CurlCallbacks.h"

namespace km {

namespace {

// Lets unique_ptr run curl_easy_cleanup on every return path of DownloadPadFile.
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

std::string GetDefaultNewVersionURL() {
    return "https://www.kestrelmonde.net/downloads/kestrelmonde_pad_file.xml";
}

NewVersionCheckSettings ReadNewVersionCheckSettings(const Options& options) {
    NewVersionCheckSettings settings;
    settings.url = options.GetAttribute("NewVersionURL");
    if (settings.url.empty())
        settings.url = GetDefaultNewVersionURL();
    settings.caFile = options.GetAttribute("NewVersionCAFile");
    return settings;
}

PadResult ParsePadVersion(std::string_view bytes, int major, int minor) {
    PadResult result;
    // xmlReadMemory takes an int length, so a larger buffer is rejected instead of having its
    // length truncated.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return result;
    // NONET keeps the parser from fetching anything over the network; NOERROR and NOWARNING keep
    // libxml2 from printing its diagnostics.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "kestrelmonde_pad_file.xml",
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return result;
    // The holders are destroyed in reverse order of declaration: the XPath result first, then the
    // context, then the document they point into.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> docHolder(doc, xmlFreeDoc);
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context)
        return result;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> contextHolder(context,
                                                                                   xmlXPathFreeContext);
    xmlXPathObjectPtr found =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//Program_Version"), context);
    if (!found)
        return result;
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> foundHolder(found, xmlXPathFreeObject);
    int publishedMajor = 0;
    int publishedMinor = 0;
    // Only the first match counts. With no match the version stays 0.0, which is never newer, yet
    // the result still has no error.
    if (found->nodesetval && found->nodesetval->nodeNr > 0) {
        xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
        if (text) {
            // Both numbers must parse. For example, "7" fills only one field, so the version falls
            // back to 0.0 and counts as not newer.
            if (std::sscanf(reinterpret_cast<const char*>(text), "%d.%d", &publishedMajor, &publishedMinor) !=
                2)
                publishedMajor = publishedMinor = 0;
            xmlFree(text);
        }
    }
    result.error = false;
    // For a built-in 6.50, a published 6.49 is not newer, 6.51 is newer, and 7.0 is newer by the
    // major number alone.
    result.newer = publishedMajor > major || (publishedMajor == major && publishedMinor > minor);
    return result;
}

bool SetCurlProxyFromOptions(CURL* curl, const ConnectionSettings& settings) {
    if (settings.proxyAddress.empty())
        return curl_easy_setopt(curl, CURLOPT_PROXY, "") == CURLE_OK;
    if (curl_easy_setopt(curl, CURLOPT_PROXY, settings.proxyAddress.c_str()) != CURLE_OK)
        return false;
    long port = 0;
    const std::string& text = settings.proxyPort;
    // An empty or non-numeric port, or port 0, sets no port option, and libcurl then takes the
    // port from the address or its default.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    (void)end;
    if (error == std::errc() && port != 0) {
        // A port past the highest number would wrap around to another one.
        if (port < 0 || port > 65535)
            return false;
        if (curl_easy_setopt(curl, CURLOPT_PROXYPORT, port) != CURLE_OK)
            return false;
    }
    // Any type text other than SOCKS4 or SOCKS5, including an empty one, selects an HTTP proxy.
    long type = CURLPROXY_HTTP;
    if (settings.proxyType == "SOCKS4")
        type = CURLPROXY_SOCKS4;
    else if (settings.proxyType == "SOCKS5")
        type = CURLPROXY_SOCKS5;
    if (curl_easy_setopt(curl, CURLOPT_PROXYTYPE, type) != CURLE_OK)
        return false;
    if (settings.proxyRequiresAuth) {
        // Allows every scheme in CURLAUTH_ANY except the DIGEST_IE variant.
        if (curl_easy_setopt(curl, CURLOPT_PROXYAUTH,
                             static_cast<unsigned long>(CURLAUTH_ANY & ~CURLAUTH_DIGEST_IE)) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, settings.proxyLogin.c_str()) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str()) != CURLE_OK)
            return false;
    }
    return true;
}

bool SetCurlEnvironmentProxy(CURL*) {
    // libcurl reads the standard proxy variables itself when no proxy is set.
    return true;
}

PadResult DownloadPadFile(const NewVersionCheckSettings& settings,
                          const std::function<bool(CURL*)>& setProxy) {
    // A fresh handle per attempt, so options set for the first attempt, such as an empty proxy, do
    // not carry into the second.
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return {};
    CURL* curl = handle.get();
    CurlReplyBuffer reply;
    // Bounded as every message the server client reads: a larger reply is
    // no version file.
    reply.maxBytes = kMaxMessageReplyBytes;
    // The minor number always has two digits: minor 5 gives "6.05" and minor 50 gives "6.50".
    const std::string agent = "Kestrelmonde " + std::to_string(settings.major) + "." +
                              (settings.minor < 10 ? "0" : "") + std::to_string(settings.minor);
    // The URL is limited to HTTPS, with peer and host verification on. NOSIGNAL keeps libcurl's
    // timeouts from using signals.
    if (!CollectReplyInto(curl, reply) ||
        curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
        (!settings.caFile.empty() &&
         curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str()) != CURLE_OK))
        return {};
    if (!setProxy(curl))
        return {};
    const CURLcode performed = curl_easy_perform(curl);
    long status = 0;
    // Status 0 means no response arrived, and that case is left to the perform result. Any other
    // status except 200, such as a 404 page, is rejected even when the transfer itself succeeded.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        (status != 0 && status != 200))
        return {};
    if (performed != CURLE_OK)
        return {};
    return ParsePadVersion(reply.bytes, settings.major, settings.minor);
}

bool CheckForNewVersion(const NewVersionCheckSettings& settings, const ConnectionSettings& connection) {
    const PadResult first = DownloadPadFile(
        settings, [&connection](CURL* curl) { return SetCurlProxyFromOptions(curl, connection); });
    // A file that downloaded and parsed, even one saying "not newer", decides the answer; only a
    // failed attempt leads to the environment proxy.
    if (!first.error)
        return first.newer;
    const PadResult second = DownloadPadFile(settings, SetCurlEnvironmentProxy);
    return !second.error && second.newer;
}

bool CheckForNewVersion() {
    // Without installed options no attempt is made and the answer is false.
    const Options* options = Options::Instance();
    if (!options)
        return false;
    return CheckForNewVersion(ReadNewVersionCheckSettings(*options), options->GetConnectionSettings());
}

}  // namespace km
