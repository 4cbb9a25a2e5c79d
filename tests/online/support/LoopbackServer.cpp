/*
 * Accepts connections on one thread and hands each to a worker thread, which does any TLS
 * handshake, reads a single request, records it, runs the handler and writes the raw reply before
 * closing. The recorded requests are shared between threads under the mutex. Shutdown relies on
 * the stop flag: it ends the accept loop and wakes workers that hold a connection silent, after
 * which the acceptor and then the workers are joined.
 */
#include "online/support/LoopbackServer.h"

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
#include <csignal>
#include <stdexcept>

namespace online::testing {
namespace {

constexpr std::size_t MaxRequestBytes = std::size_t{16} << 20;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Returns a listening descriptor that the caller must close, and stores the chosen port in host
// byte order.
int Listen(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel test runs do not collide; getsockname
    // reads the choice back below.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("loopback server cannot listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// One connection, plain or TLS, with every read bounded by the socket's receive time-out.
class Connection {
  public:
    Connection(int fd, SSL_CTX* tls) : fd_(fd) {
        // Two seconds each way, set before SSL_accept so that a client which connects and then
        // stays silent cannot block the handshake for good.
        timeval tv{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (tls) {
            ssl_ = SSL_new(tls);
            SSL_set_fd(ssl_, fd_);
            // A failed handshake only clears the flag: Serve then returns without reading, and the
            // destructor skips SSL_shutdown, which must not follow a fatal TLS error.
            if (SSL_accept(ssl_) != 1)
                ok_ = false;
        }
    }
    ~Connection() {
        // The TLS shutdown still writes to the socket, so it has to come before the close.
        if (ssl_) {
            if (ok_)
                SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    bool ok() const { return ok_; }
    // A positive result is the byte count; zero or less means closed, timed out or failed, and
    // callers treat these alike.
    long Read(char* buf, std::size_t n) {
        if (ssl_)
            return SSL_read(ssl_, buf, static_cast<int>(n));
        return ::recv(fd_, buf, n, 0);
    }
    bool Write(const std::string& data) {
        std::size_t sent = 0;
        // One call may take only part of the data, so the loop advances by what was accepted until
        // all of it is out.
        while (sent < data.size()) {
            const long n = ssl_ ? SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent))
                                : ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

// Returns nullopt when the peer closes, fails or times out before the request is complete, so a
// partial request is neither recorded nor answered.
std::optional<RecordedRequest> ReadRequest(Connection& c) {
    std::string data;
    char buf[16384];
    std::size_t headerEnd = std::string::npos;
    // A read can end inside the headers or run on into the body, so bytes are gathered until the
    // blank line appears.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = c.Read(buf, sizeof buf);
        if (n <= 0 || data.size() > MaxRequestBytes)
            return std::nullopt;
        data.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest r;
    const std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3 characters and
    // the target is the 6 - 3 - 1 = 2 characters from index 4, "/a".
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.find(' ', sp1 + 1);
    r.method = requestLine.substr(0, sp1);
    r.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t contentLength = 0;
    // lineEnd sits on the CRLF before the next header, hence the + 2. The last header has no CRLF
    // within head, so next is npos, the line runs to the end and the loop stops.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const std::size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line =
            head.substr(lineEnd + 2, (next == std::string::npos ? head.size() : next) - lineEnd - 2);
        lineEnd = next;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        r.headers.emplace_back(line.substr(0, colon), value);
        if (Lower(line.substr(0, colon)) == "content-length")
            contentLength = std::stoul(value);
    }
    // Skips the 4 bytes of the blank line and keeps body bytes that came with the headers. With a
    // Content-Length of 10 and 4 bytes already here, the loop below waits for 6 more; without that
    // header it does not run.
    r.body = data.substr(headerEnd + 4);
    while (r.body.size() < contentLength) {
        const long n = c.Read(buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        r.body.append(buf, static_cast<std::size_t>(n));
    }
    return r;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    const std::string wanted = Lower(std::string(name));
    for (const auto& [k, v] : headers)
        if (Lower(k) == wanted)
            return v;
    return std::nullopt;
}

LoopbackReply LoopbackReply::Http(int status, std::string body, std::string contentType,
                                  std::vector<std::pair<std::string, std::string>> headers) {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    if (!contentType.empty())
        raw += "Content-Type: " + contentType + "\r\n";
    for (const auto& [k, v] : headers)
        raw += k + ": " + v + "\r\n";
    // The length is taken from the body itself, and "Connection: close" matches Serve, which
    // handles one request per connection.
    raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return {std::move(raw), false};
}

LoopbackServer::LoopbackServer(Handler handler, std::optional<TlsFiles> tls) : handler_(std::move(handler)) {
    // A TLS write to a client that has gone would otherwise end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(tls_, tls->certificatePem.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, tls->keyPem.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("loopback server cannot load its certificate");
    }
    // The socket must be listening and port_ set before the thread starts, because AcceptLoop
    // polls the descriptor at once.
    listenFd_ = Listen(port_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // Setting the flag under the mutex keeps a worker from testing it, missing the
        // notification and then sleeping on.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // Only the acceptor adds to workers_, so once it has been joined the vector can be walked
    // without a lock.
    acceptor_.join();
    for (auto& w : workers_)
        w.join();
    ::close(listenFd_);
    if (tls_)
        SSL_CTX_free(tls_);
}

std::string LoopbackServer::baseUrl(const std::string& host) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::uint16_t LoopbackServer::UnusedPort() {
    std::uint16_t port = 0;
    ::close(Listen(port));
    return port;
}

void LoopbackServer::AcceptLoop() {
    while (!stopping_) {
        // The 20 ms limit brings the loop back to the stop flag; a blocking accept could keep the
        // destructor waiting in join.
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd) {
    // The connection owns the descriptor from here on, so each return below closes it.
    Connection c(fd, tls_);
    if (!c.ok())
        return;
    auto request = ReadRequest(c);
    if (!request)
        return;
    {
        // Recorded before the handler runs, so a client that has its answer will find the request
        // in requests(). The lock ends with this block, which lets the handler call requests()
        // itself without deadlock.
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
    }
    const LoopbackReply reply = handler_(*request);
    if (reply.neverAnswer) {
        std::unique_lock lock(mutex_);
        // The wait releases the mutex and ends on stop or after 30 seconds; the connection then
        // closes with nothing sent.
        stopped_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_.load(); });
        return;
    }
    c.Write(reply.raw);
}

}  // namespace online::testing
