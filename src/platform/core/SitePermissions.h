#pragma once
// What the person answered when a site asked for one of the things a page
// may only have with leave (the location, notifications, the camera ...):
// one answer a line, "origin kind allow|deny", in a small file of the
// user's, read once and replaced atomically at every change. Lines that are
// not such an answer are dropped on reading, so a damaged file allows
// nothing it did not say. Clearing a site's data (the clearing dialog's
// cookie box) clears the answers. Interface thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The kinds a site may ask for, as bits so that one request may ask for
// several (a call asks for the camera and the microphone at once).
enum SitePermission : unsigned {
    PermissionLocation = 1u << 0,
    PermissionNotifications = 1u << 1,
    PermissionCamera = 1u << 2,
    PermissionMicrophone = 1u << 3,
    PermissionScreen = 1u << 4,
    PermissionClipboardRead = 1u << 5,
    PermissionDeviceInfo = 1u << 6,
    PermissionStorageAccess = 1u << 7,
    PermissionPointerLock = 1u << 8,
    PermissionMediaKeys = 1u << 9,
};
inline constexpr unsigned kEveryPermission = (1u << 10) - 1;

enum class PermissionAnswer { Ask, Allow, Deny };

class SitePermissions {
  public:
    // The answers kept in `file`; "" keeps them in memory only (for tests).
    explicit SitePermissions(std::string file);

    // The answers of this user: $XDG_DATA_HOME/tarnel/site-permissions.txt.
    static SitePermissions& user();
    static constexpr const char* kFileName = "site-permissions.txt";
    // The most answers kept: beyond it the file is read no further.
    static constexpr std::size_t kMaxAnswers = 10000;

    const std::string& file() const { return file_; }

    // The answer for every kind of `kinds`: Allow when each is allowed,
    // Deny when one is denied, else Ask.
    PermissionAnswer answer(std::string_view origin, unsigned kinds) const;
    // Keeps an answer for each kind of `kinds` (Ask forgets them). False
    // for a text that is no origin, and when the file could not be written
    // (the answer holds for this run all the same).
    bool set(std::string_view origin, unsigned kinds, PermissionAnswer answer);
    // Forgets every answer of one site, or of every site; false when the
    // file could not be written or removed.
    bool forget_site(std::string_view origin);
    bool clear();

    struct Entry {
        std::string origin;
        SitePermission kind;
        bool allowed;
        bool operator==(const Entry&) const = default;
    };
    // The answers, in the order given.
    std::vector<Entry> entries() const;
    // The origins for whose `kind` the answer is allow (or deny).
    std::vector<std::string> origins(SitePermission kind, bool allowed) const;

    // Called after every change, as the engine must learn some of them
    // (the sites allowed notifications).
    void set_on_change(std::function<void()> changed) { on_change_ = std::move(changed); }

    // The word of a kind in the file ("camera"), and the kind of a word.
    static const char* name_of(SitePermission kind);
    static std::optional<SitePermission> kind_named(std::string_view name);
    // The answers a file holds, in its order, the last one of a site and
    // kind winning: blanks around a line and a final CR are ignored, and so
    // are lines that are no answer ("#" comments among them).
    static std::vector<Entry> parse(std::string_view text);
    // The file for a list of answers; parse() gives the list back.
    static std::string serialize(const std::vector<Entry>& entries);

  private:
    void load() const;
    bool save() const;
    void changed() const;

    std::string file_;
    mutable bool loaded_ = false;
    mutable std::vector<Entry> entries_;
    std::function<void()> on_change_;
};

}  // namespace platform
