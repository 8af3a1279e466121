#pragma once
// HTTP for the browser's own small fetches (site icons, the update): a status
// query that does not follow redirects, and a download into a file that does.
// Only http and https are spoken, also across redirects, and the
// environment's proxy settings (http_proxy, https_proxy, no_proxy) apply.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct HttpOptions {
    // Time to establish the connection, and for the whole request, in
    // milliseconds; 0 leaves libcurl's own default (no total limit).
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;
    // Largest body a download may write; 0 means no cap.
    std::int64_t max_bytes = 0;
    // Redirects a download follows before it gives up.
    int max_redirects = 10;
    // Sends "Cache-Control: no-cache" and "Pragma: no-cache" so that caches
    // on the way hand out a fresh copy.
    bool no_cache = true;
    // Empty sends no User-Agent header.
    std::string user_agent;
    // When set, a download asks it about every address it is to reach: the
    // first (`from` empty) and each redirect's target (`from` the address
    // that redirected). An address it refuses ends the download as a
    // failure before anything is sent there.
    std::function<bool(const std::string& from, const std::string& to)> accept_address;
    // A transfer slower than `low_speed_bytes` a second for
    // `low_speed_seconds` fails; 0 turns the check off.
    long low_speed_bytes = 0;
    long low_speed_seconds = 0;
    // A file of CA certificates trusted instead of the system's; empty uses
    // the system's.
    std::string ca_file;
};

// The parts of an absolute http or https address that decide where it
// goes: the scheme and the host in lower case (an IPv6 host without its
// brackets), and the port (the scheme's default when none is given).
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = 0;
};
std::optional<UrlParts> parse_url(const std::string& url);

// Called while a download runs with the bytes received so far and the
// expected total (0 when unknown); returning false aborts the download.
using HttpProgress = std::function<bool(std::int64_t received, std::int64_t total)>;

// Sets up the HTTP library once for the process. Its set-up must not race
// with threads that start as it runs, nor with the process's end: call it on
// the interface thread before starting a worker that makes requests (the
// requests themselves would do it otherwise, on whatever thread).
void prepare_http();

// The status code of the server's answer to a GET of `url`, read from the
// headers; the body is never read and redirects are not followed (a 3xx is
// returned as it is). -1 when there is no answer: no connection, a time-out,
// an unsupported scheme or a malformed address.
int http_status(const std::string& url, const HttpOptions& options);

// Downloads `url` into `file_path`, following redirects up to the limit.
// True only when the final answer is 2xx and the whole body arrived within
// the size cap and the time-outs. The body goes into a temporary file beside
// `file_path` that is renamed over it at the end, so a failed or aborted
// download leaves no partial file and never damages an earlier one.
bool http_download(const std::string& url, const std::string& file_path, const HttpOptions& options,
                   const HttpProgress& progress = {});

}  // namespace platform
