#include "server/peer/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string_view>

namespace km::test {
namespace {

// Reads and writes over a plain socket or a TLS session.
class Connection {
public:
    // With TLS, the handshake runs here. A failed handshake leaves Ok false, and Serve returns at
    // once.
    Connection(int fd, SSL_CTX* tls) : fd_(fd) {
        if (tls) {
            ssl_ = SSL_new(tls);
            SSL_set_fd(ssl_, fd);
            ok_ = SSL_accept(ssl_) == 1;
        }
    }
    // The Connection owns fd: it is closed in every case, but a TLS shutdown is sent only after a
    // handshake that succeeded.
    ~Connection() {
        if (ssl_) {
            if (ok_)
                SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool Ok() const { return ok_; }
    // Returns the byte count, 0 at the end of the stream, or a negative value on an error or after
    // the receive timeout set by Serve.
    long Read(char* buffer, size_t size) {
        if (ssl_)
            return SSL_read(ssl_, buffer, static_cast<int>(size));
        return ::recv(fd_, buffer, size, 0);
    }
    // Loops until every byte is out, because one send or SSL_write may write only part.
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on the plain path.
    bool Write(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const long n = ssl_ ? SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done))
                                : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

// The lambda takes unsigned char so that bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// Names compare case-insensitively and leading spaces after the colon are skipped, so
// "content-length:  42" gives "42". Trailing spaces stay. A missing header and an empty one both
// give "".
std::string HttpRequest::Header(const std::string& name) const {
    const std::string wanted = Lower(name);
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == wanted) {
            const size_t start = line.find_first_not_of(' ', colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const std::string& certFile,
                                       const std::string& keyFile)
    : handler_(std::move(handler)) {
    if (!certFile.empty()) {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("cannot load the test certificate");
    }
    // Port 0 in the zeroed address lets bind choose a free port, which getsockname then reads back
    // into port_.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listenFd_ and port_ are set.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    Stop();
    if (tls_)
        SSL_CTX_free(tls_);
}

std::string LoopbackHttpServer::Url(const std::string& path, const std::string& host) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// exchange makes Stop run only once, although a test and the destructor may both call it.
void LoopbackHttpServer::Stop() {
    if (stopping_.exchange(true))
        return;
    // Wakes workers waiting out a delayMs, so joining them does not wait the full delay.
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    ::close(listenFd_);
    if (acceptThread_.joinable())
        acceptThread_.join();
    // The worker list is swapped out under the lock and joined outside it, because workers take
    // the same lock to record requests. The accept thread has already ended, so no worker is added
    // meanwhile.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers)
        t.join();
}

void LoopbackHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 100 ms timeout brings the loop back to check stopping_. A poll error after the
        // socket is closed loops back the same way.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd) {
    // A 5-second receive timeout ends a read from a client that stops sending, so the worker can
    // still be joined.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Connection connection(fd, tls_);
    if (!connection.Ok())
        return;
    std::string data;
    char buffer[65536];
    size_t headerEnd;
    // Reads until the blank line that ends the headers. data may already hold part of the body
    // after it.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.Read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        data.append(buffer, static_cast<size_t>(n));
    }
    HttpRequest request;
    size_t lineStart = 0;
    bool first = true;
    // The request line is split at its first and last space: "POST /KWS/KWS.asmx HTTP/1.1" gives
    // "POST" and "/KWS/KWS.asmx".
    while (lineStart < headerEnd) {
        const size_t lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        if (first) {
            const size_t space = line.find(' ');
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
            first = false;
        } else {
            request.headerLines.push_back(line);
        }
        lineStart = lineEnd + 2;
    }
    const std::string lengthText = request.Header("Content-Length");
    const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    // A client that sent Expect: 100-continue waits for this interim reply before it sends the
    // body.
    if (Lower(request.Header("Expect")) == "100-continue" &&
        !connection.Write("HTTP/1.1 100 Continue\r\n\r\n"))
        return;
    request.body = data.substr(headerEnd + 4);
    // Reads until Content-Length bytes are in. Without that header the length is 0, and only the
    // bytes that came with the headers are kept.
    while (request.body.size() < length) {
        const long n = connection.Read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    {
        // The request is recorded before the handler runs, so it appears in Requests even when its
        // reply is delayed or dropped.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const HttpResponse response = handler_(request);
    if (response.delayMs > 0) {
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, std::chrono::milliseconds(response.delayMs),
                          [this] { return stopping_.load(); });
    }
    if (response.drop)
        return;
    std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    reply += "Content-Type: " + response.contentType + "\r\n";
    for (const std::string& line : response.headerLines)
        reply += line + "\r\n";
    // announcedLength replaces the body's own length, so a reply can promise more bytes than it
    // sends.
    reply +=
        "Content-Length: " + std::to_string(response.announcedLength.value_or(response.body.size())) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    // The body goes out as it is: a large one is not copied first.
    std::string_view body = response.body;
    // Only a cutAfter below the body size shortens what is sent; the header still announces the
    // full length.
    if (response.cutAfter >= 0 && static_cast<size_t>(response.cutAfter) < body.size())
        body = body.substr(0, static_cast<size_t>(response.cutAfter));
    if (connection.Write(reply))
        connection.Write(body);
}

// Binds port 0 on loopback, reads the port given and closes the socket, so nothing listens there
// afterwards.
int UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string HttpDateLine(std::chrono::system_clock::time_point at) {
    // Written by hand: the process's locale must not name the day.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t seconds = std::chrono::system_clock::to_time_t(at);
    tm utc{};
    // gmtime_r gives UTC. tm_wday and tm_mon index the tables from 0, and tm_year counts from
    // 1900.
    gmtime_r(&seconds, &utc);
    char line[64];
    std::snprintf(line, sizeof line, "Date: %s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return line;
}

}  // namespace km::test
