/*
 * Maps an HTTP status code to its reason-phrase text, for codes from 300 upward that the switch
 * lists. Any other code, including every 1xx and 2xx status, gives an empty view. Each returned
 * view points at a string literal, so it stays valid for the whole run and the caller needs no
 * copy.
 */
#include "server/CurlAtlSoapClient.h"

namespace km {

std::string_view HttpReasonPhrase(long status) {
    switch (status) {
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Request Entity Too Large";
        case 414: return "Request-URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Requested Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 421: return "There are too many connections from your internet address";
        case 426: return "Upgrade Required";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 509: return "Bandwidth Limit Exceeded";
        case 510: return "Not Extended";
        // An unlisted code such as 200 or 418 ends here, so callers must treat an empty view as
        // "no phrase known".
        default: return {};
    }
}

}  // namespace km
