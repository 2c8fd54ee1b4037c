#pragma once
// A small threaded HTTP/1.1 server on 127.0.0.1 for the server client's
// tests: one thread per connection, one request per connection, optional
// TLS with a certificate made at test time. It records every request.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace km::test {

struct HttpRequest {
    std::string method;
    std::string target;
    // Header lines as received, without CR LF, in order.
    std::vector<std::string> headerLines;
    std::string body;

    // The value of the first header with this name (case-insensitive).
    std::string Header(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    int delayMs = 0;  // before answering; cut short when the server stops
    // A reply lost on the way: the connection closes without a byte of it.
    bool drop = false;
    // A reply cut off: only this many bytes of the body are sent after the
    // full length was announced (negative: the whole body).
    long cutAfter = -1;
    // The Content-Length sent, when not the body's own: a larger one makes
    // a reply that announces more than it carries.
    std::optional<uint64_t> announcedLength{};
    // Further header lines ("Location: ..."), without CR LF.
    std::vector<std::string> headerLines{};
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // certFile/keyFile: PEM files for HTTPS; empty for plain HTTP.
    explicit LoopbackHttpServer(Handler handler, const std::string& certFile = {},
                                const std::string& keyFile = {});
    ~LoopbackHttpServer();

    int Port() const { return port_; }
    // "http(s)://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path = "/KWS/KWS.asmx", const std::string& host = "127.0.0.1") const;
    std::vector<HttpRequest> Requests() const;
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    SSL_CTX* tls_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> workers_;
    std::vector<HttpRequest> requests_;
};

// "Date: Wed, 16 Dec 2026 22:47:16 GMT": the header line of a reply made
// at `at`, as a server writes it.
std::string HttpDateLine(std::chrono::system_clock::time_point at);

// A port on 127.0.0.1 on which nothing listens.
int UnusedLoopbackPort();

}  // namespace km::test
