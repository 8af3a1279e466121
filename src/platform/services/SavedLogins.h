#pragma once
// The logins the person chose to save, kept in the desktop's secret store
// (the secret service on the session bus, through libsecret), never in a
// file of ours: one item per site and user name, and a mark per site the
// person never wants to be asked about. Every call is answered later on the
// interface thread, so a locked, slow or absent secret service never holds
// it; without one there is nothing to save and nothing found. Interface
// thread only.
#include <functional>
#include <string>
#include <vector>

namespace platform {

class SavedLogins {
  public:
    struct Login {
        std::string user;
        std::string password;
    };
    // What the store holds for a site: whether a store answered at all,
    // whether the person said never to save for the site, and its logins.
    struct Site {
        bool store = false;
        bool never = false;
        std::vector<Login> logins;
    };
    using Found = std::function<void(Site)>;
    using Done = std::function<void(bool)>;

    // `origin` as WebBrowser::origin_of spells it.
    static void find(const std::string& origin, Found found);
    // Keeps a login, replacing the one of the same site and user name.
    static void save(const std::string& origin, const Login& login, Done done);
    // Marks a site never to be offered saving ("一律不").
    static void never_for(const std::string& origin, Done done);
    // Removes every login and mark of ours.
    static void clear(Done done);

    // Every saved login by site and user name, never its password, for the
    // person to look over; `store` is false when no secret service answered.
    struct Entry {
        std::string origin;
        std::string user;
    };
    struct Listing {
        bool store = false;
        std::vector<Entry> entries;
    };
    using Listed = std::function<void(Listing)>;
    static void list(Listed listed);
    // Removes one saved login (the site's never mark stays).
    static void remove(const std::string& origin, const std::string& user, Done done);

    // The longest user name or password kept; a page's longer values are no
    // login a person typed.
    static constexpr std::size_t kMaxValue = 4096;
};

}  // namespace platform
