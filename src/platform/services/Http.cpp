#include "platform/services/Http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Barrier.h"
#include "platform/core/Files.h"
#include "platform/core/Holder.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

using CurlEasyPtr = Holder<CURL, curl_easy_cleanup>;
using CurlSlistPtr = Holder<curl_slist, curl_slist_free_all>;

// libcurl's global set-up is not safe to race with itself, and worker threads
// may make the first request at the same moment.
bool ensure_curl_global() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

}  // namespace

void prepare_http() {
    ensure_curl_global();
}

namespace {

CurlEasyPtr new_easy() {
    if (!ensure_curl_global()) {
        return nullptr;
    }
    return CurlEasyPtr(curl_easy_init());
}

// The settings both requests share. No proxy option is set, so libcurl keeps
// reading the environment's proxy variables. False when a setting is refused;
// the protocol limits in particular must hold, so the request is then not made.
bool apply_common(CURL* curl, const std::string& url, const HttpOptions& options,
                  CurlSlistPtr& headers) {
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // Only the web's own schemes, also after a redirect, so a hostile server
    // cannot point a download at file:// or any other protocol.
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Worker threads must not have libcurl install signal handlers or use
    // alarm() for time-outs.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok &&
         curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.total_timeout_ms) == CURLE_OK;
    // A proxy's CONNECT answer must not be taken for the server's status.
    ok = ok && curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    if (ok && !options.user_agent.empty()) {
        ok = curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str()) == CURLE_OK;
    }
    if (ok && options.no_cache) {
        for (const char* h : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
            curl_slist* grown = curl_slist_append(headers.get(), h);
            if (!grown) {
                return false;
            }
            headers.release();
            headers.reset(grown);
        }
        ok = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Status query

struct StatusState {
    CURL* curl = nullptr;
    long code = 0;
};

// Stops the transfer at the end of the first final header block: the status
// is known there and the body is of no interest, so a server that sends a
// slow or endless body does not hold the caller.
size_t status_header(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<StatusState*>(user);
    const size_t n = size * count;
    const bool end_of_block =
        (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (end_of_block) {
        long code = 0;
        if (curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
            code >= 200) {
            state->code = code;
            return 0;
        }
    }
    return n;
}

size_t refuse_body(char*, size_t, size_t, void*) {
    return 0;
}

// ---------------------------------------------------------------------------
// Download

struct DownloadState {
    CURL* curl = nullptr;
    int fd = -1;
    std::int64_t received = 0;
    std::int64_t max_bytes = 0;
    bool checked_status = false;
    // Redirects are followed by the caller's loop: their bodies are let
    // through unwritten, so the answer's Location can still be read.
    bool redirects_are_ours = false;
    const HttpProgress* progress = nullptr;
};

bool is_success(long code) {
    return code >= 200 && code <= 299;
}

bool is_redirect(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

size_t download_body(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<DownloadState*>(user);
    const size_t n = size * count;
    if (!state->checked_status) {
        // An error page is not worth receiving, let alone storing.
        long code = 0;
        curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &code);
        if (state->redirects_are_ours && is_redirect(code)) {
            // Counted against the cap all the same, so an endless redirect
            // body cannot hold the download.
            state->received += static_cast<std::int64_t>(n);
            return state->max_bytes > 0 && state->received > state->max_bytes ? 0 : n;
        }
        if (!is_success(code)) {
            return 0;
        }
        state->checked_status = true;
    }
    if (state->max_bytes > 0 && state->received + static_cast<std::int64_t>(n) > state->max_bytes) {
        return 0;
    }
    if (!write_all(state->fd, std::string_view(data, n))) {
        return 0;
    }
    state->received += static_cast<std::int64_t>(n);
    return n;
}

int download_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* state = static_cast<DownloadState*>(user);
    if (!state->progress || !*state->progress) {
        return 0;
    }
    // A handler that throws ends the download.
    return call_guarded("download progress", 1,
                        [&] { return (*state->progress)(dlnow, dltotal) ? 0 : 1; });
}

// A temporary file beside `path`, unique per call so that two downloads of
// the same file cannot write into each other, and named so that the next
// start removes it when a kill left it behind.
int create_temporary(const std::string& path, std::string& temp_path) {
    return create_temporary_beside(path, 0644, temp_path);
}

}  // namespace

int http_status(const std::string& url, const HttpOptions& options) {
    CurlEasyPtr curl = new_easy();
    if (!curl) {
        return -1;
    }
    CurlSlistPtr headers;
    if (!apply_common(curl.get(), url, options, headers)) {
        return -1;
    }
    StatusState state;
    state.curl = curl.get();
    // A GET rather than a HEAD: some servers answer HEAD wrongly or not at
    // all, and the transfer is cut off after the headers anyway.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, status_header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, refuse_body);
    const CURLcode res = curl_easy_perform(curl.get());
    if (state.code > 0) {
        return static_cast<int>(state.code);
    }
    long code = 0;
    if (res == CURLE_OK &&
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0) {
        return static_cast<int>(code);
    }
    return -1;
}

bool http_download(const std::string& url, const std::string& file_path, const HttpOptions& options,
                   const HttpProgress& progress) {
    CurlEasyPtr curl = new_easy();
    if (!curl || file_path.empty()) {
        return false;
    }
    CurlSlistPtr headers;
    if (!apply_common(curl.get(), url, options, headers)) {
        return false;
    }
    // A caller that judges each address follows the redirects itself, one at
    // a time, so that no request ever reaches an address it refused.
    const bool judged = static_cast<bool>(options.accept_address);
    if (judged && !options.accept_address(std::string(), url)) {
        return false;
    }
    std::string temp_path;
    DownloadState state;
    state.curl = curl.get();
    state.max_bytes = options.max_bytes;
    state.progress = &progress;
    state.redirects_are_ours = judged;
    state.fd = create_temporary(file_path, temp_path);
    if (state.fd < 0) {
        return false;
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, judged ? 0L : 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    if (options.max_bytes > 0) {
        // Refuses at once when the announced length is already too large.
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.max_bytes));
    }
    if (options.low_speed_bytes > 0 && options.low_speed_seconds > 0) {
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, options.low_speed_seconds);
    }
    bool ok = options.ca_file.empty() ||
              curl_easy_setopt(curl.get(), CURLOPT_CAINFO, options.ca_file.c_str()) == CURLE_OK;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, download_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, download_progress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);

    // The total time-out covers every redirect, not each request.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.total_timeout_ms);
    std::string current = url;
    CURLcode res = CURLE_OK;
    long code = 0;
    for (int redirects = 0; ok; ++redirects) {
        if (judged && options.total_timeout_ms > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                ok = false;
                break;
            }
            curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        }
        res = curl_easy_perform(curl.get());
        code = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
        if (!judged || !is_redirect(code)) {
            break;
        }
        char* next = nullptr;
        if (curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next ||
            redirects >= options.max_redirects || !options.accept_address(current, next)) {
            ok = false;
            break;
        }
        current = next;
        // A redirect's own body was never written, but start the file afresh
        // all the same.
        state.received = 0;
        state.checked_status = false;
        ok = ::ftruncate(state.fd, 0) == 0 &&
             curl_easy_setopt(curl.get(), CURLOPT_URL, current.c_str()) == CURLE_OK;
    }
    // A close error means the data may not all have reached the file; the
    // sync makes the rename below replace the file with whole data even
    // across a power cut.
    const bool synced = !ok || res != CURLE_OK || ::fsync(state.fd) == 0;
    const bool closed = ::close(state.fd) == 0 && synced;
    ok = ok && res == CURLE_OK && is_success(code) && closed &&
         std::rename(temp_path.c_str(), file_path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_path.c_str());
        return false;
    }
    sync_folder(folder_of(file_path));
    return true;
}

std::optional<UrlParts> parse_url(const std::string& url) {
    using CurlUrlPtr = Holder<CURLU, curl_url_cleanup>;
    CurlUrlPtr parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || !text) {
            return std::nullopt;
        }
        std::string value(text);
        curl_free(text);
        return value;
    };
    std::optional<std::string> scheme = part(CURLUPART_SCHEME, 0);
    std::optional<std::string> host = part(CURLUPART_HOST, 0);
    std::optional<std::string> port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = ascii_lower(*scheme);
    parts.host = ascii_lower(*host);
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    parts.port = wtoi(*port);
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    return parts;
}

}  // namespace platform
