#pragma once
// The connection settings of a server call, taken from the options in one
// piece, so that a call on the server-watch thread never reads them while
// the settings dialog writes them.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Options.h"

namespace km {

class CurlAtlSoapClient;

struct ServerConnection {
    // webServiceCaFile: PEM file of the authority that signed a private
    // server's certificate; empty for the system's store.
    ConnectionSettings settings;
};

// Empty settings (and so a failing call) when no options object exists.
ServerConnection ReadServerConnection();

// The proxy port text as the options hold it: 8080 when empty, else its
// leading decimal number (blanks and a sign allowed, 0 without digits), kept
// to 16 bits.
uint16_t ParseProxyPort(std::string_view text);

// URL, proxy and CA file of the transport, from the settings.
void ConfigureSoapClient(CurlAtlSoapClient& client, const ServerConnection& connection);

}  // namespace km
