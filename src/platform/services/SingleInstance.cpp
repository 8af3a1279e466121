/*
 * Lets one process per profile own a Unix socket and lets later starts pass it their addresses.
 * claim tries a handover first and takes the socket only when nobody could be reached; serve,
 * which needs that socket, then watches it on the main loop. accept_peers makes a Peer for each
 * connection of the same user, peer_ready gathers its bytes, and finish decodes them, answers with
 * one byte and calls the handler.
 */
#include "platform/services/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/Barrier.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

// The first record of every message, so that nothing else written to the
// socket is taken for addresses.
constexpr std::string_view kMagic = "tarnel-open-1";
constexpr char kAccepted = 'K';
constexpr char kRefused = 'E';
// How long a start waits for the running browser to answer, and how long the
// browser waits for a start to finish its message.
constexpr int kAnswerTimeoutMs = 15000;
// Shorter than the answer timeout, so a start that stalls in its message can still hear the
// refusal.
constexpr unsigned kPeerTimeoutS = 5;

bool fill_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must leave room for a closing zero, which the memset has put there: with Linux's
    // 108 byte sun_path, 107 bytes fit.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

// The user id comes from the kernel, not from anything the other process sends. Both ends ask, and
// a failed query counts as another user.
bool same_user(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// kNobody means no connection was made, and only then does claim take the socket. Once connected,
// every failure is kRefused, so a slow browser keeps its socket.
enum class Reach { kNobody, kTaken, kRefused };

// Connects to the socket and hands the message over.
Reach hand_over(const std::string& path, const std::string& message) {
    sockaddr_un addr{};
    if (!fill_address(path, addr)) {
        return Reach::kNobody;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Reach::kNobody;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return Reach::kNobody;
    }
    // Only a browser of this user gets the addresses.
    if (!same_user(fd)) {
        ::close(fd);
        return Reach::kRefused;
    }
    timeval tv{kAnswerTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    char answer = 0;
    // Closing the sending side marks the end of the message: peer_ready reads until then, and
    // without it the listener would wait out its timer and refuse.
    bool ok = send_all(fd, message) && ::shutdown(fd, SHUT_WR) == 0;
    if (ok) {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, kAnswerTimeoutMs);
        } while (r < 0 && errno == EINTR);
        ok = r > 0 && ::recv(fd, &answer, 1, 0) == 1;
    }
    ::close(fd);
    return ok && answer == kAccepted ? Reach::kTaken : Reach::kRefused;
}

}  // namespace

// The main loop's sources hold plain pointers to a Peer, so both must be removed before it is
// destroyed. A watch or timeout of 0 means there is no source to remove.
struct SingleInstance::Peer {
    SingleInstance* owner = nullptr;
    int fd = -1;
    unsigned watch = 0;
    unsigned timeout = 0;
    std::string data;
};

struct SingleInstanceEvents {
    static gboolean listen_ready(gint, GIOCondition, gpointer self) {
        static_cast<SingleInstance*>(self)->accept_peers();
        return G_SOURCE_CONTINUE;
    }
    static gboolean peer_ready(gint fd, GIOCondition, gpointer data);
    static gboolean peer_timeout(gpointer data);
};

// Ends the magic and each address with a zero byte: {"ab"} gives 13 + 1 + 2 + 1 = 17 bytes. Limits
// are not checked here but in decode_handover.
std::string encode_handover(const std::vector<std::string>& addresses) {
    std::string message(kMagic);
    message += '\0';
    for (const std::string& a : addresses) {
        message += a;
        message += '\0';
    }
    return message;
}

// All or nothing: addresses is empty whenever the result is false. The required final zero gives
// each find below a hit, so end is a real position. The magic alone is a valid message with no
// addresses.
bool decode_handover(const std::string& message, std::vector<std::string>& addresses) {
    addresses.clear();
    if (message.size() > SingleInstance::kMaxMessage || message.empty() || message.back() != '\0') {
        return false;
    }
    std::vector<std::string> records;
    std::size_t pos = 0;
    while (pos < message.size()) {
        const std::size_t end = message.find('\0', pos);
        records.push_back(message.substr(pos, end - pos));
        pos = end + 1;
    }
    // The magic is a record too: 101 records carry 100 addresses and pass, 102 do not.
    if (records.front() != kMagic || records.size() - 1 > SingleInstance::kMaxAddresses) {
        return false;
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        // An empty record or broken text is no address any start sends.
        if (records[i].empty() || !utf8_valid(records[i])) {
            addresses.clear();
            return false;
        }
        addresses.push_back(std::move(records[i]));
    }
    return true;
}

// The folder's text is hashed as given, so starts must spell it alike to meet at one socket. A
// runtime folder of mode 0750 has group bits set and leads to the fallback.
std::string SingleInstance::socket_path_for(const std::string& config_folder) {
    std::string path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The runtime folder is private to the user by rule; one that is not
    // ours, or not private, is not used.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
        gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, config_folder.c_str(), -1);
        path = std::string(runtime) + "/tarnel-" + std::string(sum).substr(0, 16) + ".socket";
        g_free(sum);
    } else {
        path = config_folder + "/instance.socket";
    }
    sockaddr_un addr{};
    return fill_address(path, addr) ? path : std::string();
}

SingleInstance::SingleInstance(std::string socket_path) : path_(std::move(socket_path)) {}

SingleInstance::~SingleInstance() {
    stop();
}

// kFirst does not promise a socket: with an unusable path, or when bind or listen fails, the
// process runs without one, which listening() tells.
SingleInstance::Claim SingleInstance::claim(const std::vector<std::string>& addresses) {
    sockaddr_un addr{};
    if (listen_fd_ >= 0 || !fill_address(path_, addr)) {
        return Claim::kFirst;
    }
    // Starts that run at the same moment take turns here, so exactly one
    // finds nobody and takes the socket.
    const int lock = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Waits while another start holds the lock, its whole handover included. If the lock file
    // cannot be opened, the start goes on without taking turns.
    if (lock >= 0) {
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    Claim result = Claim::kFirst;
    switch (hand_over(path_, encode_handover(addresses))) {
        case Reach::kTaken:
            result = Claim::kHandedOver;
            break;
        case Reach::kRefused:
            result = Claim::kFailed;
            break;
        case Reach::kNobody: {
            // A socket nobody listens on was left by a run that ended.
            struct stat st {};
            // Another kind of file is left alone; bind then fails and the browser runs without a
            // socket.
            if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                ::unlink(path_.c_str());
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            // The socket file gets its mode at bind, so the mask must be set before. It belongs to
            // the whole process and is put back at once.
            const mode_t old_mask = ::umask(077);
            const bool bound =
                fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::umask(old_mask);
            // From listen on, starts can connect and send even before serve is called. The inode
            // number tells later whether the path still names this socket.
            if (bound && ::listen(fd, 16) == 0 && ::stat(path_.c_str(), &st) == 0) {
                listen_fd_ = fd;
                socket_inode_ = st.st_ino;
                // The browser ends at once, without destructors: its socket
                // goes with it unless a later run has taken the name since.
                const std::string path = path_;
                const unsigned long long inode = socket_inode_;
                terminate_hook_ = add_terminate_hook([path, inode] {
                    struct stat now {};
                    if (::lstat(path.c_str(), &now) == 0 && now.st_ino == inode) {
                        ::unlink(path.c_str());
                    }
                });
            } else if (fd >= 0) {
                // No socket: this browser runs on its own, as before.
                ::close(fd);
            }
            break;
        }
    }
    // Held until the socket listens, so the next start in turn finds it. Closing drops the lock;
    // the file itself stays.
    if (lock >= 0) {
        ::close(lock);
    }
    return result;
}

SingleInstance::Handover SingleInstance::hand_over_to(const std::string& socket_path,
                                                      const std::vector<std::string>& addresses) {
    switch (hand_over(socket_path, encode_handover(addresses))) {
        case Reach::kTaken:
            return Handover::kTaken;
        case Reach::kRefused:
            return Handover::kRefused;
        case Reach::kNobody:
            break;
    }
    return Handover::kNobody;
}

bool SingleInstance::serve(Handler handler) {
    if (listen_fd_ < 0) {
        return false;
    }
    handler_ = std::move(handler);
    if (!listen_watch_) {
        listen_watch_ =
            g_unix_fd_add(listen_fd_, G_IO_IN, SingleInstanceEvents::listen_ready, this);
    }
    return true;
}

void SingleInstance::accept_peers() {
    // Takes every waiting connection; the listening socket does not block, so accept4 fails once
    // the queue is empty and the loop ends.
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        if (!same_user(fd)) {
            ::close(fd);
            continue;
        }
        // Moving the unique_ptr into the list leaves the Peer where it is, so the pointers given
        // to the sources stay good.
        auto peer = std::make_unique<Peer>();
        peer->owner = this;
        peer->fd = fd;
        peer->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    SingleInstanceEvents::peer_ready, peer.get());
        peer->timeout =
            g_timeout_add_seconds(kPeerTimeoutS, SingleInstanceEvents::peer_timeout, peer.get());
        peers_.push_back(std::move(peer));
    }
}

gboolean SingleInstanceEvents::peer_ready(gint fd, GIOCondition, gpointer data) {
    auto* peer = static_cast<SingleInstance::Peer*>(data);
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return G_SOURCE_CONTINUE;
        }
        if (n <= 0) {
            break;
        }
        peer->data.append(buf, static_cast<std::size_t>(n));
        if (peer->data.size() > SingleInstance::kMaxMessage) {
            break;
        }
    }
    // The return value removes this source, so finish must find 0 here and leave it alone. finish
    // also destroys the Peer, which must not be used afterwards.
    peer->watch = 0;
    peer->owner->finish(peer, true);
    return G_SOURCE_REMOVE;
}

gboolean SingleInstanceEvents::peer_timeout(gpointer data) {
    auto* peer = static_cast<SingleInstance::Peer*>(data);
    peer->timeout = 0;
    peer->owner->finish(peer, false);
    return G_SOURCE_REMOVE;
}

void SingleInstance::finish(Peer* peer, bool complete) {
    std::vector<std::string> addresses;
    const bool accepted = complete && decode_handover(peer->data, addresses);
    // Sent before the handler runs, so the start need not wait for it: acceptance says the message
    // was read, not that anything was opened.
    const char answer = accepted ? kAccepted : kRefused;
    ::send(peer->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (peer->watch) {
        g_source_remove(peer->watch);
    }
    if (peer->timeout) {
        g_source_remove(peer->timeout);
    }
    ::close(peer->fd);
    peers_.remove_if([peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
    if (accepted && handler_) {
        // The handler is the browser's code: nothing it throws may cross the
        // main loop.
        call_guarded("second start's addresses", [&] { handler_(addresses); });
    }
}

// Can be called again, as each part is reset once released. Peers still open are closed without an
// answer, which their starts take as a refusal.
void SingleInstance::stop() {
    for (const auto& peer : peers_) {
        if (peer->watch) {
            g_source_remove(peer->watch);
        }
        if (peer->timeout) {
            g_source_remove(peer->timeout);
        }
        ::close(peer->fd);
    }
    peers_.clear();
    if (listen_watch_) {
        g_source_remove(listen_watch_);
        listen_watch_ = 0;
    }
    if (listen_fd_ >= 0) {
        struct stat st {};
        // A later run may have put its own socket at this path; the inode number keeps that one
        // from being removed.
        if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == socket_inode_) {
            ::unlink(path_.c_str());
        }
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
    if (terminate_hook_ >= 0) {
        remove_terminate_hook(terminate_hook_);
        terminate_hook_ = -1;
    }
}

}  // namespace platform
