#pragma once
// One browser per profile, whatever runtime folder a start sees. The socket
// a later start hands its addresses to is named in the runtime folder, which
// two login sessions of one user (or a start with another XDG_RUNTIME_DIR)
// do not share, though they share the profile's files. So the browser also
// holds a lock in the profile itself: a file "instance.lock" in each folder
// it keeps its files in (the data folder and the private configuration
// folder), locked with flock(2) for the whole run and naming where the
// browser listens. The lock is the kernel's: it ends with the process, so a
// run that crashed or was killed leaves no lock behind, only the file, which
// the next start takes over. On NFS the client passes the lock to the
// server, so browsers on two machines exclude each other as well (unless the
// share is mounted without locking).
#include <string>
#include <vector>

namespace platform {

// Who holds a profile's lock: the machine, the process and the socket it
// listens on ("" when it has none).
struct ProfileHolder {
    std::string host;
    long long pid = 0;
    std::string socket;
};

// The lock file's text for a holder, and what a start makes of the text:
// false when it is not one (a holder that has not written it yet, damage).
std::string encode_profile_holder(const ProfileHolder& holder);
bool decode_profile_holder(const std::string& text, ProfileHolder& holder);

// The name of this machine, as a holder records it.
std::string this_host();

class ProfileLock {
  public:
    static constexpr const char* kFileName = "instance.lock";

    enum class State {
        kHeld,       // this process holds every folder's lock
        kElsewhere,  // another process holds one; holder() says who
        kNone,       // no folder can hold a lock (none can be written either)
    };

    // The profile's folders; empty names are left out.
    explicit ProfileLock(std::vector<std::string> folders);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Takes the lock of every folder that can hold one and records this
    // process as its holder, listening on `socket`. When another process
    // holds any of them, none is kept (so two starts never each keep a
    // part), and holder() is what that folder's file says, which may still
    // be empty for a holder that took its lock a moment ago. A folder where
    // no lock file can be made is left out: nothing can be written there.
    State acquire(const std::string& socket);
    // Lets the locks go (they go with the process too).
    void release();

    const ProfileHolder& holder() const { return holder_; }
    // The folder whose lock another process holds.
    const std::string& held_folder() const { return held_folder_; }

  private:
    std::vector<std::string> folders_;
    std::vector<int> fds_;
    ProfileHolder holder_;
    std::string held_folder_;
};

}  // namespace platform
