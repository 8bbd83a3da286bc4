// The HTTP POST of a time-stamp request: plain http:// only (the token
// carries the server's own signature), one request a connection, bounded in
// time and size.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "signature/signing.h"

namespace plmpack::detail {

namespace {

// Applies to each wait on its own: every address tried, every send and every receive. A host with
// three addresses that never answer takes about 45 seconds to fail.
constexpr int timeoutMilliseconds = 15000;
// A server that sends a byte now and then must not hold the build either.
constexpr auto answerDeadline = std::chrono::seconds(60);
// 1,048,576 bytes, counted over the whole answer with its headers.
constexpr size_t maxResponseSize = 1 << 20;

#ifdef _WIN32
using Socket = SOCKET;
// SOCKET is unsigned on Windows, so a test for a negative value would not work; the shared code
// compares with noSocket on both platforms.
constexpr Socket noSocket = INVALID_SOCKET;
void closeSocket(Socket s) { closesocket(s); }
// Winsock counts its users: each successful WSAStartup needs one WSACleanup, which is why
// Connection remembers the result in started_.
bool startSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
void stopSockets() { WSACleanup(); }
bool setBlocking(Socket s, bool blocking) {
    u_long mode = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &mode) == 0;
}
// Has to be asked directly after connect, before another socket call replaces the last error. The
// same goes for errno in the other version.
bool connectPending() { return WSAGetLastError() == WSAEWOULDBLOCK; }
int waitFor(Socket s, short events) {
    WSAPOLLFD fd{s, events, 0};
    return WSAPoll(&fd, 1, timeoutMilliseconds);
}
#else
using Socket = int;
constexpr Socket noSocket = -1;
void closeSocket(Socket s) { close(s); }
bool startSockets() { return true; }
void stopSockets() {}
bool setBlocking(Socket s, bool blocking) {
    // The flags are read first so that only O_NONBLOCK changes and the others keep their state.
    const int flags = fcntl(s, F_GETFL);
    return flags >= 0 && fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}
bool connectPending() { return errno == EINPROGRESS; }
// Above 0 means ready, 0 a timeout, below 0 a failure. An error or a hang-up on the socket also
// counts as ready, so the caller still has to look at the result of the next call.
int waitFor(Socket s, short events) {
    pollfd fd{s, events, 0};
    return poll(&fd, 1, timeoutMilliseconds);
}
#endif

// Serves one exchange: open, then sendAll, then receiveAll. It is not copyable, because two owners
// would close the same socket and stop the socket library twice.
class Connection {
public:
    Connection() : started_(startSockets()) {}
    ~Connection() {
        // The socket goes first, as it cannot be closed properly once Winsock has been shut down.
        if (socket_ != noSocket) closeSocket(socket_);
        if (started_) stopSockets();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const std::string& host, const std::string& port, std::string& error) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (!started_ || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
            error = "cannot find the host " + host;
            return false;
        }
        // Tries the IPv6 and IPv4 addresses in the order the resolver gives them and ends with the
        // first that connects, since socket_ is then set.
        for (addrinfo* a = found; a && socket_ == noSocket; a = a->ai_next) {
            Socket s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (s == noSocket) continue;
            // Connected within the time limit, then blocking with the same limit per wait.
            bool ok = setBlocking(s, false);
            // A connect that is not done at once must be pending. The socket turns writable when
            // the attempt succeeds but also when it is refused, so only SO_ERROR tells the two
            // apart.
            if (ok && ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0)
                ok = connectPending() && waitFor(s, POLLOUT) > 0 && socketError(s) == 0;
            if (ok && setBlocking(s, true))
                socket_ = s;
            else
                closeSocket(s);
        }
        freeaddrinfo(found);
        if (socket_ == noSocket) {
            error = "cannot connect to " + host + ":" + port;
            return false;
        }
        return true;
    }

    // send may take less than it is offered: if 4096 of 5000 bytes go out, the next round offers
    // the remaining 904.
    bool sendAll(const std::string& data) {
        for (size_t at = 0; at < data.size();) {
            if (waitFor(socket_, POLLOUT) <= 0) return false;
            const int n = ::send(socket_, data.data() + at, static_cast<int>(data.size() - at), 0);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    // Everything up to the server's close; false on a timeout or an answer too large.
    bool receiveAll(std::string& out, std::string& error) {
        char buffer[8192];
        const auto deadline = std::chrono::steady_clock::now() + answerDeadline;
        for (;;) {
            // Checked between waits, so a wait begun just before the deadline can still run its
            // full 15 seconds; the whole takes about 75 seconds at worst.
            if (std::chrono::steady_clock::now() > deadline) {
                error = "the answer took longer than " + std::to_string(answerDeadline.count()) + " seconds";
                return false;
            }
            if (waitFor(socket_, POLLIN) <= 0) {
                error = "no answer within " + std::to_string(timeoutMilliseconds / 1000) + " seconds";
                return false;
            }
            const int n = ::recv(socket_, buffer, sizeof buffer, 0);
            if (n < 0) {
                error = "the connection broke";
                return false;
            }
            // Zero bytes is the server's orderly close and here the regular end of the answer,
            // while a negative result is a broken connection.
            if (n == 0) return true;
            out.append(buffer, static_cast<size_t>(n));
            // Checked after appending, so out can pass the limit by at most one buffer of 8192
            // bytes before reading stops.
            if (out.size() > maxResponseSize) {
                error = "the answer is larger than " + std::to_string(maxResponseSize) + " bytes";
                return false;
            }
        }
    }

private:
    static int socketError(Socket s) {
        int value = 0;
        socklen_t size = sizeof value;
        // The cast is for Winsock, which declares this argument as char*; POSIX takes any pointer.
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &size);
        return value;
    }
    bool started_;
    Socket socket_ = noSocket;
};

// Changes ASCII letters only, so the result does not depend on the locale as tolower's would.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Splits the address, sends the request, reads to the close, and only then judges the status and
// cuts out the body. response is written only on success.
bool postTimeStampRequest(const std::string& url, const std::vector<uint8_t>& request,
                          std::vector<uint8_t>& response, std::string& error) {
    const std::string scheme = "http://";
    if (lower(url.substr(0, scheme.size())) != scheme) {
        error = lower(url.substr(0, 8)) == "https://"
                    ? "only http:// time-stamp addresses are supported (the token carries the server's own "
                      "signature, so plain HTTP does not weaken it)"
                    : "not an http:// address";
        return false;
    }
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string host = authority, port = "80";
    const size_t colon = authority.rfind(':');
    // The last colon starts a port unless a ']' follows it, as inside an IPv6 address: "[::1]"
    // keeps port 80, "[::1]:8080" gives 8080.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // The resolver wants the IPv6 address without its brackets. The Host header below is built
    // from authority, which still has them and the port.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // "host:" leaves an empty port and is refused. Demanding digits also keeps out service names,
    // which getaddrinfo would accept.
    if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
        error = "not a valid http:// address";
        return false;
    }
    Connection connection;
    if (!connection.open(host, port, error)) return false;
    // HTTP/1.0: one answer, no chunks, the end of the answer is the server's close.
    const std::string head = "POST " + path + " HTTP/1.0\r\nHost: " + authority +
                             "\r\nContent-Type: application/timestamp-query\r\nAccept: "
                             "application/timestamp-reply\r\nContent-Length: " +
                             std::to_string(request.size()) + "\r\nConnection: close\r\n\r\n";
    if (!connection.sendAll(head + std::string(request.begin(), request.end()))) {
        error = "cannot send the request";
        return false;
    }
    std::string answer;
    if (!connection.receiveAll(answer, error)) return false;
    const size_t bodyAt = answer.find("\r\n\r\n");
    const std::string statusLine = answer.substr(0, answer.find("\r\n"));
    const size_t space = statusLine.find(' ');
    if (bodyAt == std::string::npos || statusLine.rfind("HTTP/", 0) != 0 || space == std::string::npos) {
        error = "the answer is no HTTP response";
        return false;
    }
    // "HTTP/1.1 200 OK" leaves "200 OK", so the error below shows the server's code together with
    // its wording.
    const std::string status = statusLine.substr(space + 1);
    if (status.rfind("200", 0) != 0) {
        error = "the server answered " + status;
        return false;
    }
    // Header names may come in any case. Only the copy of the headers is lowered; the body is
    // binary and stays as received.
    std::string headers = lower(answer.substr(0, bodyAt));
    std::string body = answer.substr(bodyAt + 4);
    const size_t length = headers.find("\r\ncontent-length:");
    if (length != std::string::npos) {
        // 17 is the length of the text searched for: 2 for the line break and 15 for
        // "content-length:". The leading line break keeps a longer name that merely ends this way
        // from matching.
        const unsigned long long n = std::strtoull(headers.c_str() + length + 17, nullptr, 10);
        // With 100 announced, 80 received bytes are an error and 120 are cut to 100. Without the
        // header, everything up to the close is the body.
        if (n > body.size()) {
            error = "the answer was cut short";
            return false;
        }
        body.resize(static_cast<size_t>(n));
    }
    response.assign(body.begin(), body.end());
    return true;
}

}  // namespace plmpack::detail
