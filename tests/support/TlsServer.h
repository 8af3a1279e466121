#pragma once
// A small HTTPS server for tests over GIO's TLS, bound to 127.0.0.1 on a
// port the system picks, with the certificate and key it is given (a
// self-signed one shows the browser's certificate warning). Every request
// gets the one page it was set up with; a client that refuses the
// certificate just ends its connection.
#include <atomic>
#include <string>
#include <thread>

typedef struct _GCancellable GCancellable;
typedef struct _GSocketListener GSocketListener;
typedef struct _GTlsCertificate GTlsCertificate;

namespace test_support {

class TlsServer {
  public:
    // Listens at once; port() is 0 when the certificate or the port failed.
    TlsServer(const std::string& cert_file, const std::string& key_file, std::string html);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "/") const;
    // Requests answered (after a completed handshake).
    int answered() const { return answered_; }

  private:
    void serve();

    std::string html_;
    int port_ = 0;
    GTlsCertificate* certificate_ = nullptr;
    GSocketListener* listener_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace test_support
