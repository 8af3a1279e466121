#pragma once
// Blocking of ads and trackers in every page, with the engine's content
// filters. The rules come from EasyList and EasyPrivacy: converted when the
// program is built and compiled into it, or, where Debian's
// webext-ublock-origin-* package is installed with lists other than those
// the program was built from, converted from that package's lists at the
// start after it changed. Each list is compiled once by the engine into the
// user's cache folder ($XDG_CACHE_HOME/tarnel/filters) and loaded from there
// on later starts; a list that changes, or a compiled file the engine cannot
// read (damaged, or of another engine version), is compiled again.
//
// Blocking is switched by the setting "ContentBlocking" of the engine
// settings, and lifted for the hosts of the exceptions, kept as values of
// HKEY_CURRENT_USER\Software\tarnel\ContentBlockingExceptions in the
// registry store (a private window keeps its own for the run only).
// Interface thread only.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kContentBlockingExceptionsKey =
    "HKEY_CURRENT_USER\\Software\\tarnel\\ContentBlockingExceptions";

class ContentBlocking {
  public:
    // Loads or compiles the lists; the engine calls it when it is made,
    // after the settings. With the switch off, the lists wait until it is
    // turned on.
    static void start();

    // The switch of every page; pages follow it from their next load.
    static void set_enabled(bool on);
    static bool enabled();

    // The host of an http or https address, in lower case; "" for others.
    static std::string host_of(std::string_view address);
    // Whether pages of `host` load without blocking.
    static bool excepted(std::string_view host);
    // Makes or lifts an exception; open pages of the host follow from their
    // next load. False when it could not be stored (it still holds for the
    // run).
    static bool set_exception(std::string_view host, bool excepted);

    // How many lists are compiled and in use, and whether every list has
    // come to an end (in use, or given up on).
    static std::size_t lists_in_use();
    static bool settled();

    // The names of the lists ("easylist", "easyprivacy").
    static std::vector<std::string> list_names();

    // Tests: take the lists from `folder` (its easylist.txt and
    // easyprivacy.txt, either may be missing) instead of the program's own
    // or Debian's. Before the engine is made. The environment variable
    // TARNEL_FILTER_LISTS does the same for the whole program.
    static void use_lists_from(const std::string& folder);
    // The folder of the compiled lists.
    static std::string store_folder();
};

}  // namespace platform
