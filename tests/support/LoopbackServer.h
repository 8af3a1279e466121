#pragma once
// A small HTTP/1.1 server for tests, bound to 127.0.0.1 on a port the system
// picks. A test fills a table of replies by path, points the code under test
// at url(...), and afterwards looks at the requests that arrived. Each
// connection gets a thread of its own, so a reply that is held back never
// blocks the others; stop() (or the destructor) ends and joins them all.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct HttpReply {
    int status = 200;
    // Sent as given. Content-Type defaults to HTML in UTF-8 when missing;
    // Content-Length and Connection are always the server's.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A slow server: the reply waits this long before it is sent.
    int delay_ms = 0;
    // A server that never answers: the connection is held until stop().
    bool never = false;
    // A body that stops part way, announced at its full length: after this
    // many bytes the connection is held until stop() (stall) or closed
    // (cut). -1 sends the whole body.
    long stall_after = -1;
    long cut_after = -1;
    // A trickling server: the body goes out one byte at a time, this many
    // milliseconds apart (until stop()).
    int trickle_ms = 0;
    // A huge body, made as it is sent instead of `body`: this many bytes of
    // '#', announced by Content-Length unless `unannounced` (then the
    // connection's end ends it). Sending stops when the client goes.
    long long generated_bytes = -1;
    bool unannounced = false;

    static HttpReply html(std::string body, int status = 200);
    static HttpReply redirect(std::string location, int status = 302);
};

struct HttpRequest {
    std::string method;
    std::string target;  // as sent, with any query
    std::string path;    // the target without its query
    std::string head;    // the request line and headers as received
    std::string body;
    // The value of a header, names compared ignoring case; "" when absent.
    std::string header(std::string_view name) const;
};

class LoopbackServer {
  public:
    // Listens at once; a failure to bind leaves port() at 0.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:PORT".
    std::string host() const;
    // "http://127.0.0.1:PORT" followed by `path` (which starts with "/").
    std::string url(std::string_view path = "/") const;

    // The reply for a target: an exact match of the whole target wins, then
    // one of the path without its query; anything else gets 404.
    void set(std::string path, HttpReply reply);
    void set_html(std::string path, std::string html) {
        set(std::move(path), HttpReply::html(std::move(html)));
    }

    std::vector<HttpRequest> requests() const;
    // Requests whose path (query left out) is `path`.
    std::size_t count(std::string_view path) const;
    // Blocks this thread until a request for `path` has arrived; false after
    // `timeout_ms`. For tests without a main loop to pump.
    bool wait_for_request(std::string_view path, int timeout_ms);

    // Closes the listening socket and every connection, then joins the
    // threads. Replies held back are dropped.
    void stop();

  private:
    void accept_loop();
    void serve(int fd);
    // False when the connection is to be closed.
    bool answer(int fd, const HttpRequest& request, bool keep_alive);
    HttpReply reply_for(const HttpRequest& request) const;
    bool stopping() const;

    int listen_fd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, HttpReply, std::less<>> replies_;
    std::vector<HttpRequest> requests_;
    std::set<int> open_fds_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace test_support
