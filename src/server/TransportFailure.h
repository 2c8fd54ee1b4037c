#pragma once
// What went wrong in a failed request, for the detail line of "Cannot
// connect to server.": the user must learn whether the server was not
// reached, answered with its own error, or sent a reply that was cut off
// or could not be read.

#include <string>
#include <string_view>

namespace km {

enum class TransportFailure {
    None,           // the transfer succeeded (a reply that then could not be read)
    NoConnection,   // the server or proxy was not reached
    TimedOut,       // no complete reply within the time limit
    ReplyCut,       // the connection ended before the whole reply arrived
    ReplyTooLarge,  // the reply was refused for its size
    HttpError,      // an HTTP status other than 200
    Redirected,     // the address answered with a redirect, which is not followed
    ServerFault,    // the server's own error (a SOAP fault)
    ErrorPage,      // status 500 without a SOAP fault: a page of a proxy or web server in front of it
    Other,          // any other failure of the transfer or its set-up
};

// The kind of a failed libcurl transfer by its result code.
TransportFailure ClassifyCurlResult(int code);

// The detail line: the cause in words, then the transport's error text.
std::u16string DescribeTransportFailure(TransportFailure failure, std::string_view errorText);

}  // namespace km
