/*
 * Serves one fixed page over TLS, one connection at a time, on a single background thread. The
 * constructor loads the certificate, binds the port and starts the thread; serve() then loops
 * through accept, handshake, request head and reply. A shared cancellable ties the two threads
 * together: the destructor cancels it, which ends whichever blocking call the loop is in.
 */
#include "tests/support/TlsServer.h"

#include <gio/gio.h>

namespace test_support {

TlsServer::TlsServer(const std::string& cert_file, const std::string& key_file, std::string html)
    : html_(std::move(html)) {
    // On failure port_ stays 0, no thread starts and the other pointers stay null, which is why
    // the destructor tests each one.
    certificate_ = g_tls_certificate_new_from_files(cert_file.c_str(), key_file.c_str(), nullptr);
    if (!certificate_) {
        return;
    }
    listener_ = g_socket_listener_new();
    cancellable_ = g_cancellable_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose, so the real number has to be read back from `bound`, which
    // the caller must release.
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
        // Started last, so the thread sees the listener, the certificate and the cancellable
        // already set.
        thread_ = std::thread([this] { serve(); });
    }
}

TlsServer::~TlsServer() {
    if (cancellable_) {
        // A cancellable stays cancelled, so a thread that is between two calls fails at its next
        // one. The join must come before the objects it uses are released.
        g_cancellable_cancel(cancellable_);
    }
    if (thread_.joinable()) {
        thread_.join();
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
        // Null after a cancel or a failed accept; either ends the thread.
        if (!connection) {
            return;
        }
        GIOStream* tls =
            g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr);
        if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls), cancellable_, nullptr)) {
            // The request's head is read up to its blank line; the body, if
            // any, is of no interest.
            std::string request;
            char buffer[4096];
            GInputStream* in = g_io_stream_get_input_stream(tls);
            // The whole text is searched after each read, since the blank line may arrive split
            // over two of them.
            while (request.find("\r\n\r\n") == std::string::npos) {
                gssize n = g_input_stream_read(in, buffer, sizeof buffer, cancellable_, nullptr);
                // 0 is the client closing early, -1 an error or a cancel; the request then gets no
                // reply.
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
        // Accept handed over this reference, and the TLS stream holds its own, so both are
        // released.
        g_object_unref(connection);
    }
}

}  // namespace test_support
