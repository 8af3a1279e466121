#pragma once
// One browser per profile. The first start listens on a Unix socket whose
// name comes from the profile's configuration folder; a later start with the
// same profile hands its addresses over that socket and ends, so a link
// opened from another program becomes a tab of the running browser instead
// of a second browser on the same files. Only processes of the same user are
// heard, messages are bounded, and what arrives is only ever a list of
// addresses: nothing in it is read as an option.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SingleInstance {
  public:
    enum class Claim {
        kFirst,       // no browser runs on this profile: this process is it
        kHandedOver,  // the running browser took the addresses
        kFailed,      // a browser runs but did not take them
    };
    using Handler = std::function<void(const std::vector<std::string>&)>;

    // The socket of the profile whose configuration folder this is: in the
    // user's runtime folder when there is one, else in the folder itself;
    // "" when no usable socket name fits.
    static std::string socket_path_for(const std::string& config_folder);

    explicit SingleInstance(std::string socket_path);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    const std::string& socket_path() const { return path_; }

    // Hands `addresses` to the browser listening on the socket, or, when none
    // listens (a socket left by an ended run is removed), takes the socket so
    // later starts reach this process. Two starts at once agree on one.
    Claim claim(const std::vector<std::string>& addresses);
    // Passes what later starts hand over to `handler`, on this thread's main
    // loop. Starts that arrived before are served then. False when this
    // process holds no socket.
    bool serve(Handler handler);
    // Whether this process took the socket.
    bool listening() const { return listen_fd_ >= 0; }

    // What became of addresses handed to a socket someone else named.
    enum class Handover {
        kTaken,    // the browser there took them
        kRefused,  // a browser there did not take them
        kNobody,   // nothing listens there
    };
    // Hands `addresses` to the browser listening on `socket_path`, without
    // ever taking the socket.
    static Handover hand_over_to(const std::string& socket_path,
                                 const std::vector<std::string>& addresses);

    // At most this many bytes and addresses in one handover.
    static constexpr std::size_t kMaxMessage = 1 << 20;
    static constexpr std::size_t kMaxAddresses = 100;

  private:
    struct Peer;
    // The main loop's callbacks.
    friend struct SingleInstanceEvents;

    void accept_peers();
    void finish(Peer* peer, bool complete);
    void stop();

    std::string path_;
    int listen_fd_ = -1;
    unsigned long long socket_inode_ = 0;
    unsigned listen_watch_ = 0;
    int terminate_hook_ = -1;
    Handler handler_;
    std::list<std::unique_ptr<Peer>> peers_;
};

// The message a start sends, and what the listener makes of one: the
// addresses, or nothing when the message is not one (wrong form, too large,
// too many addresses).
std::string encode_handover(const std::vector<std::string>& addresses);
bool decode_handover(const std::string& message, std::vector<std::string>& addresses);

}  // namespace platform
