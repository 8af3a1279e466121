#pragma once
// A small HTTPS server for tests over GIO's TLS, bound to 127.0.0.1 on a
// port the system picks, with the certificate and key it is given (a
// self-signed one shows the browser's certificate warning). Either every
// request gets the one page it was set up with, or every connection is
// relayed, decrypted, to a plain server on another loopback port (a
// LoopbackServer, with its replies by path, its slow and broken answers and
// its record of requests). A client that refuses the certificate just ends
// its connection.
//
// Each connection has a thread of its own that waits in poll() with a short
// time-out and never shares a GIO object or a cancellable with another
// thread: GLib's locks are futexes that ThreadSanitizer cannot see, so a
// cancellable cancelled from another thread would read to it as a race.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GSocket GSocket;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GIOStream GIOStream;

namespace test_support {

class TlsServer {
  public:
    // Listens at once; port() is 0 when the certificate or the port failed.
    TlsServer(const std::string& cert_file, const std::string& key_file, std::string html);
    // Relays every connection to 127.0.0.1:`forward_port`.
    TlsServer(const std::string& cert_file, const std::string& key_file, int forward_port);
    // Ends every connection, then joins the threads; destroy it before the
    // server it relays to.
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "/") const;
    // Requests answered, or connections relayed (after a completed
    // handshake).
    int answered() const { return answered_; }

  private:
    void listen(const std::string& cert_file, const std::string& key_file);
    void serve();
    void connection(GSocket* socket);
    void answer_page(GIOStream* tls);
    void relay(GIOStream* tls, GSocket* socket);

    std::string html_;
    int forward_port_ = 0;
    int port_ = 0;
    GTlsCertificate* certificate_ = nullptr;
    GSocket* listener_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread thread_;
};

}  // namespace test_support
