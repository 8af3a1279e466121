/*
 * Serves canned HTTP replies on loopback with blocking sockets. One thread accepts connections and
 * starts a further thread per connection, which reads a request, records it, looks up its reply
 * and sends it, then repeats while the connection is kept alive. The test's thread and these
 * threads share the reply table, the request log, the open sockets and the stop flag, all under
 * `mutex_`. `changed_` signals both a new request and the stop, so its waiters recheck their own
 * condition. No thread holds the mutex while it sends or receives, so a slow client cannot hold up
 * the others.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace test_support {
namespace {

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and a plain char above
               // 0x7F may be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view reason_of(int status) {
    struct Reason {
        int status;
        std::string_view text;
    };
    static constexpr Reason kReasons[] = {
        {200, "OK"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
    };
    for (const auto& r : kReasons) {
        if (r.status == status) {
            return r.text;
        }
    }
    // A status outside the table still gets a reason phrase, so a test can use any number.
    return "Status";
}

// send may take only part of the data, so what it took is dropped from the front and the rest is
// tried again. False means the connection is of no more use.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL: a client that hangs up must not end the test with SIGPIPE.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Appends what the socket has to `buffer`; false when the peer closes or the
// socket is shut down.
bool read_more(int fd, std::string& buffer) {
    // One successful recv is enough here, however little it brings: the callers loop until they
    // have the whole head or body.
    char chunk[16384];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// The search starts at the first line break, which skips the request line. `head` must end with
// the last header's own line break: for "GET / HTTP/1.1\r\nHost: a\r\n", 25 characters long, the
// breaks are at 14 and 23, and 23 + 2 ends the loop. The first header of that name wins.
std::string header_in(std::string_view head, std::string_view name) {
    std::size_t pos = head.find("\r\n");
    while (pos != std::string_view::npos && pos + 2 < head.size()) {
        std::size_t start = pos + 2;
        std::size_t end = head.find("\r\n", start);
        std::string_view line = head.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && iequal(line.substr(0, colon), name)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return std::string(value);
        }
        pos = end;
    }
    return {};
}

}  // namespace

// No Content-Type is set here; answer() adds the HTML one when the body is not empty.
HttpReply HttpReply::html(std::string body, int status) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::redirect(std::string location, int status) {
    HttpReply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

std::string HttpRequest::header(std::string_view name) const {
    return header_in(head, name);
}

LoopbackServer::LoopbackServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        return;
    }
    int on = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then writes back into `addr`.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 64) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listen_fd_);
        // With the descriptor at -1 and no acceptor started, stop() has nothing to shut down, join
        // or close.
        listen_fd_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, since the thread reads `listen_fd_` at once. Clients that connect before it
    // runs wait in the listen backlog.
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
    stop();
}

std::string LoopbackServer::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://" + host() + std::string(path);
}

// Replaces an earlier reply for the same path. A request already being answered keeps the old one,
// because reply_for() hands out copies.
void LoopbackServer::set(std::string path, HttpReply reply) {
    std::lock_guard lock(mutex_);
    replies_[std::move(path)] = std::move(reply);
}

std::vector<HttpRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        requests_.begin(), requests_.end(), [&](const HttpRequest& r) { return r.path == path; }));
}

bool LoopbackServer::wait_for_request(std::string_view path, int timeout_ms) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, and the log is never emptied, so a request that
    // came before this call counts too.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        return std::any_of(requests_.begin(), requests_.end(),
                           [&](const HttpRequest& r) { return r.path == path; });
    });
}

void LoopbackServer::stop() {
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        // The flag and the shutdowns share one lock with accept_loop's check: a new connection is
        // either already in `open_fds_` and shut down here, or its acceptor sees the flag and
        // closes it.
        stopping_ = true;
        // Shutting a socket down wakes a thread blocked in accept or recv on it.
        if (listen_fd_ >= 0) {
            ::shutdown(listen_fd_, SHUT_RDWR);
        }
        for (int fd : open_fds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    changed_.notify_all();
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    {
        // The acceptor has ended, so the list no longer grows.
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    // Joined without the mutex, which serve() needs to take its socket out of `open_fds_` before
    // it ends.
    for (auto& t : connections) {
        t.join();
    }
    // Closed only after the acceptor is joined; earlier, the number could be reused for another
    // file while accept4 still used it.
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
}

void LoopbackServer::accept_loop() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_fds_.insert(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd) {
    // Outlives a single request: bytes that arrive beyond one request stay here as the start of
    // the next.
    std::string buffer;
    bool keep_alive = true;
    while (keep_alive) {
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!read_more(fd, buffer)) {
                keep_alive = false;
                break;
            }
        }
        if (!keep_alive) {
            break;
        }
        HttpRequest request;
        // Keeps the last header's line break but not the blank line, as header_in() expects; the
        // erase below drops all four characters.
        request.head = buffer.substr(0, end + 2);
        buffer.erase(0, end + 4);
        std::string_view line = std::string_view(request.head).substr(0, request.head.find("\r\n"));
        std::size_t sp1 = line.find(' ');
        std::size_t sp2 = line.find(' ', sp1 == std::string_view::npos ? 0 : sp1 + 1);
        if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
            break;
        }
        // "GET /a?x=1 HTTP/1.1" has its spaces at 3 and 10, giving the target "/a?x=1" and the
        // path "/a".
        request.method = std::string(line.substr(0, sp1));
        request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
        request.path = request.target.substr(0, request.target.find('?'));
        // A missing header reads as "" and so as length 0, which leaves the body empty.
        std::size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
        while (buffer.size() < length && read_more(fd, buffer)) {
        }
        if (buffer.size() < length) {
            break;
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
        keep_alive =
            line.substr(sp2 + 1) != "HTTP/1.0" && !iequal(request.header("Connection"), "close");
        {
            std::lock_guard lock(mutex_);
            // Logged before the answer goes out, so a client that has its reply can rely on the
            // request being in the log.
            requests_.push_back(request);
        }
        changed_.notify_all();
        if (!answer(fd, request, keep_alive)) {
            break;
        }
    }
    // Removal and close happen under one lock, so stop() cannot shut down a number that has since
    // been given to another socket.
    std::lock_guard lock(mutex_);
    open_fds_.erase(fd);
    ::close(fd);
}

bool LoopbackServer::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

HttpReply LoopbackServer::reply_for(const HttpRequest& request) const {
    std::lock_guard lock(mutex_);
    auto it = replies_.find(request.target);
    if (it == replies_.end()) {
        it = replies_.find(request.path);
    }
    if (it != replies_.end()) {
        return it->second;
    }
    return HttpReply::html("<!DOCTYPE html><title>404</title>", 404);
}

bool LoopbackServer::answer(int fd, const HttpRequest& request, bool keep_alive) {
    HttpReply reply = reply_for(request);
    if (reply.never || reply.delay_ms > 0) {
        // Waiting releases the mutex, so other connections go on. Logged requests also wake this
        // wait, but only the stop or the end of the delay finishes it.
        std::unique_lock lock(mutex_);
        if (reply.never) {
            changed_.wait(lock, [&] { return stopping_; });
        } else {
            changed_.wait_for(lock, std::chrono::milliseconds(reply.delay_ms),
                              [&] { return stopping_; });
        }
        if (stopping_) {
            return false;
        }
    }
    // These replies carry no body, but HEAD still announces the length that a GET would get.
    const bool no_body = reply.status == 204 || reply.status == 304 || request.method == "HEAD";
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       std::string(reason_of(reply.status)) + "\r\n";
    bool has_type = false;
    for (const auto& [name, value] : reply.headers) {
        if (iequal(name, "Content-Length") || iequal(name, "Connection")) {
            continue;
        }
        has_type = has_type || iequal(name, "Content-Type");
        head += name + ": " + value + "\r\n";
    }
    if (!has_type && !reply.body.empty()) {
        head += "Content-Type: text/html; charset=utf-8\r\n";
    }
    const bool generated = reply.generated_bytes >= 0;
    if (generated && reply.unannounced) {
        // Without a length, only the close tells the client where the body ends.
        keep_alive = false;
    } else if (reply.status != 204 && reply.status != 304) {
        head += "Content-Length: " +
                std::to_string(generated ? reply.generated_bytes
                                         : static_cast<long long>(reply.body.size())) +
                "\r\n";
    }
    head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!send_all(fd, head)) {
        return false;
    }
    if (no_body) {
        return keep_alive;
    }
    if (generated) {
        const std::string chunk(64 * 1024, '#');
        // 150000 bytes go out as 65536, 65536 and 18928. The flag is checked before each chunk, so
        // a stop ends even a huge body early.
        for (long long left = reply.generated_bytes; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<long long>(left, static_cast<long long>(chunk.size())));
            if (stopping() || !send_all(fd, std::string_view(chunk).substr(0, n))) {
                return false;
            }
            left -= static_cast<long long>(n);
        }
        return keep_alive;
    }
    if (reply.trickle_ms > 0) {
        for (char c : reply.body) {
            if (!send_all(fd, std::string_view(&c, 1))) {
                return false;
            }
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(reply.trickle_ms),
                                  [&] { return stopping_; })) {
                return false;
            }
        }
        return keep_alive;
    }
    // A stall takes precedence over a cut. With a body of 10 bytes and `cut_after` 4, the head
    // says 10, four bytes follow and the connection closes. A limit beyond the body sends it
    // whole, yet the connection is still not reused.
    const long part = reply.stall_after >= 0 ? reply.stall_after : reply.cut_after;
    if (part >= 0) {
        const std::size_t n = std::min(reply.body.size(), static_cast<std::size_t>(part));
        if (send_all(fd, std::string_view(reply.body).substr(0, n)) && reply.stall_after >= 0) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_; });
        }
        return false;
    }
    if (!send_all(fd, reply.body)) {
        return false;
    }
    return keep_alive;
}

}  // namespace test_support
