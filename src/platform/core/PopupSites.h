#pragma once
// The sites the person let open windows without a click ("允许此网站的弹出窗口"):
// one origin ("https://example.com:443") a line in a small file of the
// user's, read once and replaced atomically at every change, with the
// choices of this run put on top of what the file holds at that moment. Lines that are
// no origin are dropped on reading, so a damaged file allows nothing it did
// not say. Clearing a site's data (the clearing dialog's cookie box) clears
// the list. Interface thread only.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PopupSites {
  public:
    // A list over `file`; "" keeps it in memory only (for tests).
    explicit PopupSites(std::string file);

    // The list of this user: $XDG_DATA_HOME/tarnel/popup-sites.txt.
    static PopupSites& user();
    static constexpr const char* kFileName = "popup-sites.txt";
    // The most sites kept: beyond it the file is read no further.
    static constexpr std::size_t kMaxSites = 10000;

    const std::string& file() const { return file_; }

    bool allowed(std::string_view origin) const;
    // Adds a site, as WebBrowser::origin_of spells it. False for a text that
    // is no origin, and when the file could not be written (the site is
    // allowed for this run all the same, and written with the next one).
    bool allow(std::string_view origin);
    // Forgets every site; false when the file could not be removed.
    bool clear();
    std::vector<std::string> sites() const;

    // "http://" or "https://", a host in lower case (letters, digits, "-",
    // "." or "_", or an IPv6 address in brackets), ":" and a port from 1 to
    // 65535 without leading zeros.
    static bool is_origin(std::string_view text);
    // The origins a file holds, in its order, each once: blanks around a
    // line and a final CR are ignored, and so are lines that are no origin
    // ("#" comments among them).
    static std::vector<std::string> parse(std::string_view text);
    // The file for a list of origins; parse() gives the list back.
    static std::string serialize(const std::vector<std::string>& origins);

  private:
    void load() const;
    bool save() const;

    std::string file_;
    mutable bool loaded_ = false;
    mutable std::vector<std::string> order_;
    mutable std::set<std::string, std::less<>> sites_;
    // Choices of this run not yet in the file (a write failed): they go with
    // the next write.
    mutable std::vector<std::string> pending_;
};

}  // namespace platform
