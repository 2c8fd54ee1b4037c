/*
 * Maps a libcurl result code to a TransportFailure kind, and turns a kind plus the transport's
 * error text into a translated detail line.
 */
#include "server/TransportFailure.h"

#include <curl/curl.h>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {

TransportFailure ClassifyCurlResult(int code) {
    // Codes not listed here, CURLE_OK included, fall to Other.
    switch (static_cast<CURLcode>(code)) {
        // Name lookup, connection, TLS and URL failures all count as the server not being reached.
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_SEND_ERROR: return TransportFailure::NoConnection;
        case CURLE_OPERATION_TIMEDOUT: return TransportFailure::TimedOut;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR: return TransportFailure::ReplyCut;
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED: return TransportFailure::ReplyTooLarge;
        default: return TransportFailure::Other;
    }
}

std::u16string DescribeTransportFailure(TransportFailure failure, std::string_view errorText) {
    const char* cause = nullptr;
    switch (failure) {
        // None means the transfer itself worked and only reading the reply failed.
        case TransportFailure::None: cause = "The server's reply could not be read."; break;
        case TransportFailure::NoConnection: cause = "The server could not be reached."; break;
        case TransportFailure::TimedOut: cause = "The server did not answer in time."; break;
        case TransportFailure::ReplyCut:
            cause = "The connection ended before the server's whole reply arrived.";
            break;
        case TransportFailure::ReplyTooLarge: cause = "The server's reply was too large."; break;
        case TransportFailure::HttpError: cause = "The server answered with an HTTP error."; break;
        case TransportFailure::Redirected:
            cause = "The server address points elsewhere; check the address in the server settings.";
            break;
        case TransportFailure::ServerFault:
        case TransportFailure::ErrorPage:
            // Only the wording depends on errorText; when it is present, the text itself follows
            // the cause.
            cause = errorText.empty() ? "The server reported an error without a description."
                                      : "The server reported an error.";
            break;
        case TransportFailure::Other: cause = "The request could not be made."; break;
    }
    // The English cause is the translation key; for TimedOut with "Operation timed out" the line
    // is the translated cause, a space, then that text.
    std::u16string line = Translator::Translate("MessageBox", cause);
    if (!errorText.empty()) {
        // Appended piece by piece: a literal put in front of a temporary
        // gives g++ -O3 a false -Wrestrict.
        line += u' ';
        line += Utf8ToWide(errorText);
    }
    return line;
}

}  // namespace km
