#pragma once
// What the person chose for a site and wants again on its next visit: the
// encoding its pages are read in, and whether their Chinese is shown
// converted. One INI file, "sites.ini" beside the URL history store,
// written through the profile writer (atomically, a section a choice, a
// key a site); a site with no choice has no key. It keeps the names of
// sites visited, so clearing the history erases it.
#include <string>
#include <string_view>

namespace platform {

class SiteChoices {
  public:
    explicit SiteChoices(std::string file) : file_(std::move(file)) {}
    // The store of this user: $XDG_DATA_HOME/tarnel/sites.ini, or in a
    // private window a file of that window's own.
    static SiteChoices& user();
    static std::string file_of_user();
    const std::string& file() const { return file_; }

    // The site an address belongs to: its host in lower case, "file:" for
    // local files, "" for addresses with no site (about:, data:).
    static std::string site_of(std::string_view address);

    // The encoding chosen for the site, "" for the engine's own choice.
    std::string charset(const std::string& site) const;
    // "" forgets the choice. False when it could not be written.
    bool set_charset(const std::string& site, const std::string& charset);

    // Whether the site's pages are shown with their Chinese converted.
    bool chinese(const std::string& site) const;
    bool set_chinese(const std::string& site, bool converted);

    // Erases every choice (the file itself).
    bool clear();

  private:
    std::string file_;
};

}  // namespace platform
