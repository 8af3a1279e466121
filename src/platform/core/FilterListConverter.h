#pragma once
// Turns a filter list in the common filter syntax (the syntax of EasyList and
// EasyPrivacy) into the web engine's content-blocker rules, a JSON array the
// engine compiles. Network filters keep their pattern, resource types, party
// and domain options and their exceptions; element hiding is kept for the
// sites it names (hiding on every site would cost each page process a style
// sheet of tens of thousands of selectors, where the network rules have
// already kept most of what it hides from loading). A filter the engine cannot express (regular
// expressions, procedural selectors, scriptlets, options that rewrite or
// redirect) is skipped and counted by reason; the rules written are only of
// the forms the engine accepts, so one odd filter never makes the engine
// refuse a whole list.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Why a filter was skipped.
enum class FilterSkip {
    // A regular expression between slashes: the engine has no alternation
    // and no counted repetition, so they are not translated.
    RegularExpression,
    // An option the engine has no counterpart for (redirect, csp,
    // removeparam, …), or an unknown one.
    Option,
    // Procedural or extended element hiding, scriptlets, HTML filters.
    ProceduralHiding,
    // An exception to element hiding: it lifts generic hiding, which is not
    // kept, or hiding for some sites on a part of them, which the engine
    // cannot express.
    HidingException,
    // Element hiding on every site, or on every site but some.
    GenericHiding,
    // Domains the engine cannot take: names with wildcards, both included
    // and excluded domains in one filter, or names that are not ASCII.
    Domains,
    // A pattern with characters outside ASCII.
    NotAscii,
    // A pattern so short or so general that it would block most of the web.
    TooGeneral,
    // A line longer than kMaxLineBytes.
    TooLong,
};
inline constexpr std::size_t kFilterSkipCount = 9;

struct ConvertedFilterList {
    // A JSON array of rules; "[]" when nothing was kept.
    std::string json;
    // Filters of the list that became rules, and those skipped.
    std::size_t kept = 0;
    std::size_t skipped = 0;
    std::array<std::size_t, kFilterSkipCount> skipped_by{};
    // Rules written: a filter may become more than one.
    std::size_t rules = 0;
    // The whole list was refused: larger than kMaxListBytes, or not text.
    bool refused = false;
};

class FilterListConverter {
  public:
    // Bumped whenever the rules written for a list change, so that lists
    // compiled by an earlier version are compiled again.
    static constexpr int kVersion = 2;
    // EasyList is 2 MB; a list twenty times that size is no filter list.
    static constexpr std::size_t kMaxListBytes = 40u << 20;
    static constexpr std::size_t kMaxLineBytes = 4096;

    static ConvertedFilterList convert(std::string_view list);

    // The name of a reason, for the build's report.
    static const char* skip_name(FilterSkip reason);
};

}  // namespace platform
