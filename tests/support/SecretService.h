#pragma once
// A desktop secret service of the test's own: a session bus and a keyring
// daemon on it with an unlocked login keyring, both ended with the
// object. The test process's session bus address points at it meanwhile.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/Ui.h"

namespace test_support {

class SecretService {
  public:
    // With `keyring` false, only the session bus.
    explicit SecretService(bool keyring = true) {
        const char* root = std::getenv("HOME");
        if (!root) {
            return;
        }
        // The daemons keep their sockets and the keyring below the test's
        // private home.
        const std::string runtime = std::string(root) + "/secret-runtime";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        bus_ = ::fork();
        if (bus_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string address;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        ::close(out[0]);
        if (address.empty()) {
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        address_ = address;
        if (!keyring) {
            ok_ = true;
            return;
        }
        int in[2];
        if (::pipe(in) != 0) {
            return;
        }
        keyring_ = ::fork();
        if (keyring_ == 0) {
            ::dup2(in[0], 0);
            ::close(in[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock",
                     "--components=secrets", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The keyring's password, then the end of it: the daemon makes the
        // login keyring with it, unlocked, as the desktop's default.
        ::close(in[0]);
        const char password[] = "tarnel-test";
        const bool written = ::write(in[1], password, sizeof password - 1) > 0;
        ::close(in[1]);
        if (!written) {
            return;
        }
        ok_ = keyring_ > 0;
    }
    ~SecretService() {
        for (pid_t pid : {keyring_, bus_}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    bool ok() const { return ok_; }
    const std::string& address() const { return address_; }

  private:
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
    bool ok_ = false;
    std::string address_;
};

}  // namespace test_support
