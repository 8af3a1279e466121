/*
 * Runs a small HTTPS server on loopback with one acceptor thread and a thread for each accepted
 * connection. Once the TLS handshake succeeds, a connection is either given a fixed page or
 * relayed as plain bytes to a backend port, and a nonzero forward port chooses the relay. The
 * certificate, listener and port are set before the acceptor starts and stay unchanged until the
 * threads are joined, so the threads read them without a lock. An atomic stop flag, looked at
 * between waits, ends the loops.
 */
#include "tests/support/TlsServer.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {

namespace {

// How long a wait lasts before the thread looks whether the server stops.
constexpr int kTickMs = 50;
// A client that goes silent in the middle of a handshake or a write.
constexpr guint kStuckSeconds = 10;

// Sends the whole buffer or returns false. send() may take only part: of 16384 bytes it might
// accept 10000, and the next pass offers the remaining 6384.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer show as an error here; without it SIGPIPE could end the
        // whole test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Returns a connected descriptor that the caller must close, or -1 when the socket or the
// connection failed.
int connect_loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The forward port stays 0 here, which is what makes connection() answer with the page.
TlsServer::TlsServer(const std::string& cert_file, const std::string& key_file, std::string html)
    : html_(std::move(html)) {
    listen(cert_file, key_file);
}

// A forward port of 0 would select the page branch instead, with an empty page.
TlsServer::TlsServer(const std::string& cert_file, const std::string& key_file, int forward_port)
    : forward_port_(forward_port) {
    listen(cert_file, key_file);
}

// Each failure leaves port_ at 0 and starts no thread; the destructor copes with whatever was
// created by then.
void TlsServer::listen(const std::string& cert_file, const std::string& key_file) {
    certificate_ = g_tls_certificate_new_from_files(cert_file.c_str(), key_file.c_str(), nullptr);
    if (!certificate_) {
        return;
    }
    listener_ =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    if (!listener_) {
        return;
    }
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free one, which is read back from the bound socket below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    if (g_socket_bind(listener_, address, TRUE, nullptr) && g_socket_listen(listener_, nullptr)) {
        GSocketAddress* bound = g_socket_get_local_address(listener_, nullptr);
        if (bound) {
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
        }
    }
    g_object_unref(address);
    g_object_unref(loopback);
    if (port_ != 0) {
        // Started last, since serve() uses the listener and its connections use the certificate at
        // once.
        thread_ = std::thread([this] { serve(); });
    }
}

TlsServer::~TlsServer() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    // The acceptor has ended: no connection starts any more.
    for (auto& t : connections_) {
        // A thread stuck in a blocking read or write notices the stop flag only when that call
        // returns, so this join can last until the socket's time-out.
        t.join();
    }
    if (listener_) {
        g_socket_close(listener_, nullptr);
        g_object_unref(listener_);
    }
    if (certificate_) {
        g_object_unref(certificate_);
    }
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::serve() {
    pollfd waiting{g_socket_get_fd(listener_), POLLIN, 0};
    while (!stopping_) {
        // A time-out gives 0 and an error -1; both lead back to the check of the stop flag.
        if (::poll(&waiting, 1, kTickMs) <= 0) {
            continue;
        }
        GSocket* socket = g_socket_accept(listener_, nullptr, nullptr);
        if (socket) {
            std::lock_guard lock(mutex_);
            // Finished threads stay in the vector until the destructor joins them.
            connections_.emplace_back([this, socket] { connection(socket); });
        }
    }
}

// Owns the accepted socket and drops that reference at the end, on the failure paths too.
void TlsServer::connection(GSocket* socket) {
    // Limits blocking GIO calls on this socket, so a silent client cannot hold the handshake
    // forever.
    g_socket_set_timeout(socket, kStuckSeconds);
    GSocketConnection* plain = g_socket_connection_factory_create_connection(socket);
    GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(plain), certificate_, nullptr);
    if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), nullptr, nullptr)) {
        if (forward_port_ != 0) {
            relay(tls, socket);
        } else {
            answer_page(tls);
        }
        g_io_stream_close(tls, nullptr, nullptr);
    }
    if (tls) {
        g_object_unref(tls);
    }
    g_object_unref(plain);
    g_object_unref(socket);
}

void TlsServer::answer_page(GIOStream* tls) {
    // The request's head is read up to its blank line; the body, if any, is
    // of no interest.
    std::string request;
    char buffer[4096];
    GInputStream* in = g_io_stream_get_input_stream(tls);
    // The whole text is searched each time because the blank line may be split, with "\r\n" ending
    // one read and "\r\n" starting the next.
    while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
        gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }
    if (request.find("\r\n\r\n") != std::string::npos) {
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Length: " +
            std::to_string(html_.size()) + "\r\nConnection: close\r\n\r\n" + html_;
        g_output_stream_write_all(g_io_stream_get_output_stream(tls), reply.data(), reply.size(),
                                  nullptr, nullptr, nullptr);
        ++answered_;
    }
}

void TlsServer::relay(GIOStream* tls, GSocket* socket) {
    const int backend = connect_loopback(forward_port_);
    if (backend < 0) {
        return;
    }
    // Counted once per connection, before any bytes pass, however many requests follow on it.
    ++answered_;
    GPollableInputStream* from_client = G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(tls));
    GOutputStream* to_client = g_io_stream_get_output_stream(tls);
    // poll() sees only the raw socket, while decrypted bytes may already wait inside the TLS
    // stream; the loop therefore tries both reads before it waits.
    pollfd waiting[2] = {{g_socket_get_fd(socket), POLLIN, 0}, {backend, POLLIN, 0}};
    char buffer[16384];
    // Both ways in turn, on this one thread; a wait only when neither moved.
    while (!stopping_) {
        bool moved = false;
        GError* error = nullptr;
        const gssize n = g_pollable_input_stream_read_nonblocking(from_client, buffer,
                                                                  sizeof buffer, nullptr, &error);
        if (n > 0) {
            if (!send_all(backend, buffer, static_cast<std::size_t>(n))) {
                break;
            }
            moved = true;
        } else if (n == 0) {
            break;
        } else {
            // Would-block only means that nothing has arrived yet; any other error ends the relay.
            const bool later = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
            g_error_free(error);
            if (!later) {
                break;
            }
        }
        const ssize_t m = ::recv(backend, buffer, sizeof buffer, MSG_DONTWAIT);
        if (m > 0) {
            if (!g_output_stream_write_all(to_client, buffer, static_cast<gsize>(m), nullptr,
                                           nullptr, nullptr)) {
                break;
            }
            moved = true;
        } else if (m == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // Zero means the backend closed its side. errno is looked at only after a failed
            // recv(), where the three listed values mean trying again.
            break;
        }
        if (!moved) {
            ::poll(waiting, 2, kTickMs);
        }
    }
    ::close(backend);
}

}  // namespace test_support
