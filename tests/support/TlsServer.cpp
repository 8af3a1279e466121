#include "tests/support/TlsServer.h"

#include <gio/gio.h>

namespace test_support {

TlsServer::TlsServer(const std::string& cert_file, const std::string& key_file, std::string html)
    : html_(std::move(html)) {
    listen(cert_file, key_file);
}

TlsServer::TlsServer(const std::string& cert_file, const std::string& key_file, int forward_port)
    : forward_port_(forward_port) {
    listen(cert_file, key_file);
}

void TlsServer::listen(const std::string& cert_file, const std::string& key_file) {
    certificate_ = g_tls_certificate_new_from_files(cert_file.c_str(), key_file.c_str(), nullptr);
    if (!certificate_) {
        return;
    }
    listener_ = g_socket_listener_new();
    cancellable_ = g_cancellable_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    if (g_socket_listener_add_address(listener_, address, G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr)) {
        port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    if (port_ != 0) {
        thread_ = std::thread([this] { serve(); });
    }
}

TlsServer::~TlsServer() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // The acceptor has ended: no relay starts any more.
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (GCancellable* c : connections_) {
            g_cancellable_cancel(c);
        }
    }
    for (auto& t : relays_) {
        t.join();
    }
    for (GCancellable* c : connections_) {
        g_object_unref(c);
    }
    if (listener_) {
        g_socket_listener_close(listener_);
        g_object_unref(listener_);
    }
    if (cancellable_) {
        g_object_unref(cancellable_);
    }
    if (certificate_) {
        g_object_unref(certificate_);
    }
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::serve() {
    for (;;) {
        GSocketConnection* connection =
            g_socket_listener_accept(listener_, nullptr, cancellable_, nullptr);
        if (!connection) {
            return;
        }
        if (forward_port_ != 0) {
            GCancellable* ended = g_cancellable_new();
            std::lock_guard lock(mutex_);
            connections_.push_back(ended);
            relays_.emplace_back([this, connection, ended] { relay(connection, ended); });
            continue;
        }
        GIOStream* tls =
            g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr);
        if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), cancellable_, nullptr)) {
            // The request's head is read up to its blank line; the body, if
            // any, is of no interest.
            std::string request;
            char buffer[4096];
            GInputStream* in = g_io_stream_get_input_stream(tls);
            while (request.find("\r\n\r\n") == std::string::npos) {
                gssize n = g_input_stream_read(in, buffer, sizeof buffer, cancellable_, nullptr);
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
                g_output_stream_write_all(g_io_stream_get_output_stream(tls), reply.data(),
                                          reply.size(), nullptr, cancellable_, nullptr);
                ++answered_;
            }
            g_io_stream_close(tls, nullptr, nullptr);
        }
        if (tls) {
            g_object_unref(tls);
        }
        g_object_unref(connection);
    }
}

namespace {

// Copies what arrives on `in` to `out` until either ends or `ended` is
// cancelled; then cancels `ended`, so that the other direction ends too.
void pump(GInputStream* in, GOutputStream* out, GCancellable* ended) {
    char buffer[16384];
    for (;;) {
        gssize n = g_input_stream_read(in, buffer, sizeof buffer, ended, nullptr);
        if (n <= 0 || !g_output_stream_write_all(out, buffer, static_cast<gsize>(n), nullptr, ended,
                                                 nullptr)) {
            break;
        }
    }
    g_cancellable_cancel(ended);
}

}  // namespace

void TlsServer::relay(GSocketConnection* connection, GCancellable* ended) {
    GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr);
    GSocketClient* client = g_socket_client_new();
    GSocketConnection* backend = nullptr;
    if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), ended, nullptr)) {
        backend = g_socket_client_connect_to_host(
            client, "127.0.0.1", static_cast<guint16>(forward_port_), ended, nullptr);
    }
    if (backend) {
        ++answered_;
        // The client's bytes go up on a thread of their own; the server's
        // come down here. The TLS connection takes a read and a write at once.
        std::thread up([&] {
            pump(g_io_stream_get_input_stream(tls),
                 g_io_stream_get_output_stream(G_IO_STREAM(backend)), ended);
        });
        pump(g_io_stream_get_input_stream(G_IO_STREAM(backend)), g_io_stream_get_output_stream(tls),
             ended);
        up.join();
        g_io_stream_close(tls, nullptr, nullptr);
        g_io_stream_close(G_IO_STREAM(backend), nullptr, nullptr);
        g_object_unref(backend);
    }
    g_object_unref(client);
    if (tls) {
        g_object_unref(tls);
    }
    g_object_unref(connection);
}

}  // namespace test_support
