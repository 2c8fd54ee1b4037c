/*
 * Copies the connection settings out of the options in one piece and turns them into the
 * transport's URL, CA file and, when enabled, its proxy address, port and authentication;
 * ParseProxyPort converts the stored port text the way the proxy setup needs it.
 */
#include "server/ServerConnection.h"

#include <climits>

#include "core/TextEncoding.h"
#include "server/CurlAtlSoapClient.h"

namespace km {

// When Options::Instance() gives null, the default-constructed settings are returned unchanged.
ServerConnection ReadServerConnection() {
    ServerConnection connection;
    if (Options* options = Options::Instance())
        connection.settings = options->GetConnectionSettings();
    return connection;
}

uint16_t ParseProxyPort(std::string_view text) {
    if (text.empty())
        return 8080;
    size_t i = 0;
    // Leading blanks are space and the characters tab through carriage return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Like the C library's conversion, an overflow stops at the int's limit.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps a long digit run from overflowing and lets a negative value
        // reach INT_MIN.
        if (value > int64_t{INT_MAX} + 1)
            value = int64_t{INT_MAX} + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        value = INT_MAX;
    // Only the low 16 bits survive: "70000" gives 70000 - 65536 = 4464, and "-1" gives 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

void ConfigureSoapClient(CurlAtlSoapClient& client, const ServerConnection& connection) {
    const ConnectionSettings& s = connection.settings;
    client.SetUrl(Utf8ToWide(s.webServiceUrl));
    client.SetCaFile(s.webServiceCaFile);
    // Without a proxy the client's proxy settings are not touched at all.
    if (!s.useProxyServer)
        return;
    client.SetProxy(Utf8ToWide(s.proxyAddress), ParseProxyPort(s.proxyPort));
    client.SetProxyAuth(Utf8ToWide(s.proxyType), s.proxyRequiresAuth, Utf8ToWide(s.proxyLogin),
                        Utf8ToWide(s.proxyPassword));
}

}  // namespace km
