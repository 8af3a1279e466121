#include "platform/core/FilterListConverter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/Text.h"

namespace platform {
namespace {

// The engine's resource types that a filter without a type option covers:
// every subresource. Documents are left out, since the engine would then
// also block the page the person opened; frames get a rule of their own.
constexpr const char* kSubresourceTypes[] = {"image", "style-sheet",  "script", "font",
                                             "raw",   "svg-document", "media",  "ping",
                                             "fetch", "websocket",    "other"};

// A type option and the engine's types for it; "subdocument" is a frame's
// document, which takes a rule of its own.
struct TypeOption {
    const char* name;
    std::vector<const char*> types;
};
const TypeOption kTypeOptions[] = {
    {"script", {"script"}},
    {"image", {"image"}},
    {"stylesheet", {"style-sheet"}},
    {"css", {"style-sheet"}},
    {"font", {"font"}},
    {"media", {"media"}},
    {"xmlhttprequest", {"raw", "fetch"}},
    {"xhr", {"raw", "fetch"}},
    {"websocket", {"websocket"}},
    {"ping", {"ping"}},
    {"beacon", {"ping"}},
    {"other", {"other"}},
    {"object", {"other"}},
    {"popup", {"popup"}},
    {"subdocument", {}},
    {"frame", {}},
};

// Procedural and extended selectors; the engine's style engine knows none
// of them.
constexpr const char* kProceduralMarks[] = {
    ":-abp-",         ":-ext-",        ":has-text(",     ":contains(",     ":xpath(",
    ":style(",        ":remove(",      ":upward(",       ":matches-css",   ":matches-path(",
    ":min-text-",     ":watch-attr(",  ":others(",       ":matches-attr(", ":matches-media(",
    ":matches-prop(", ":remove-attr(", ":remove-class(", ":shadow(",       ":spath(",
    ":if(",           ":if-not(",      ":nth-ancestor(", ":properties(",
};

// A URL character that is not a separator in the filter syntax's sense.
constexpr const char* kSeparator = "[^-.%0-9A-Z_a-z]";
// A separator, or the end of the address, at the end of a pattern; the
// engine has no alternation, so it reads "a separator and anything, or
// nothing, then the end".
constexpr const char* kSeparatorOrEnd = "([^-.%0-9A-Z_a-z].*)?$";
// What "||" stands for: any scheme, then the host or one of its subdomains.
constexpr const char* kHostAnchor = "^[^:]+://+([^:/]+\\.)?";

struct Rule {
    std::string url_filter;
    bool case_sensitive = false;
    std::vector<std::string> types;
    bool child_frame = false;
    std::string load_type;
    std::vector<std::string> if_domain;
    std::vector<std::string> unless_domain;
    std::string action;
    std::string selector;
};

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_json_list(std::string& out, const char* key, const std::vector<std::string>& items) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) {
            out += ',';
        }
        append_json_string(out, items[i]);
    }
    out += ']';
}

void append_rule(std::string& out, const Rule& r) {
    if (out.size() > 1) {
        out += ",\n";
    }
    out += "{\"trigger\":{\"url-filter\":";
    append_json_string(out, r.url_filter);
    if (r.case_sensitive) {
        out += ",\"url-filter-is-case-sensitive\":true";
    }
    if (!r.types.empty()) {
        append_json_list(out, "resource-type", r.types);
    }
    if (r.child_frame) {
        out += ",\"load-context\":[\"child-frame\"]";
    }
    if (!r.load_type.empty()) {
        append_json_list(out, "load-type", {r.load_type});
    }
    // The engine refuses a trigger with both conditions; filters that would
    // need both are skipped before they get here.
    if (!r.if_domain.empty()) {
        append_json_list(out, "if-domain", r.if_domain);
    } else if (!r.unless_domain.empty()) {
        append_json_list(out, "unless-domain", r.unless_domain);
    }
    out += "},\"action\":{\"type\":";
    append_json_string(out, r.action);
    if (!r.selector.empty()) {
        out += ",\"selector\":";
        append_json_string(out, r.selector);
    }
    out += "}}";
}

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One domain of a filter, as the engine wants it ("*" for the domain and its
// subdomains, lower-case ASCII), or nothing for a name it cannot take.
std::optional<std::string> engine_domain(std::string_view d) {
    if (d.empty() || d.front() == '.' || d.back() == '.') {
        return std::nullopt;
    }
    std::string lower = ascii_lower(d);
    for (char c : lower) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok) {
            return std::nullopt;
        }
    }
    lower.insert(lower.begin(), '*');
    return lower;
}

// Splits a domain list into included and excluded domains. False when a
// name cannot be taken or both kinds are present.
bool parse_domains(std::string_view list, char separator, std::vector<std::string>& included,
                   std::vector<std::string>& excluded) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string_view d = list.substr(start, end - start);
        start = end + 1;
        std::string item = trim_blanks(d);
        if (item.empty()) {
            continue;
        }
        const bool negated = item.front() == '~';
        auto domain = engine_domain(std::string_view(item).substr(negated ? 1 : 0));
        if (!domain) {
            return false;
        }
        (negated ? excluded : included).push_back(std::move(*domain));
    }
    return !(included.empty() == false && excluded.empty() == false);
}

// The pattern of a network filter as the engine's expression, or the
// reason it cannot be one.
struct Pattern {
    std::string expression;
    bool host_anchored = false;
    std::size_t literal_chars = 0;
};

std::optional<FilterSkip> translate_pattern(std::string_view p, Pattern& out) {
    if (p.size() > 2 && p.front() == '/' && p.back() == '/') {
        return FilterSkip::RegularExpression;
    }
    if (!is_ascii(p)) {
        return FilterSkip::NotAscii;
    }
    std::string& e = out.expression;
    if (p.substr(0, 2) == "||") {
        e += kHostAnchor;
        out.host_anchored = true;
        p.remove_prefix(2);
    } else if (!p.empty() && p.front() == '|') {
        e += '^';
        p.remove_prefix(1);
    }
    bool end_anchor = false;
    if (!p.empty() && p.back() == '|') {
        end_anchor = true;
        p.remove_suffix(1);
    }
    // Wildcards at either end say nothing in a search anywhere in the address.
    while (!p.empty() && p.front() == '*' && !out.host_anchored && e.empty()) {
        p.remove_prefix(1);
    }
    while (!p.empty() && p.back() == '*' && !end_anchor) {
        p.remove_suffix(1);
    }
    bool in_host = out.host_anchored;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '*') {
            if (e.size() < 2 || e.compare(e.size() - 2, 2, ".*") != 0) {
                e += ".*";
            }
            in_host = false;
        } else if (c == '^') {
            if (i + 1 == p.size() && !end_anchor) {
                // Right after a host the address always goes on with "/" or
                // ":", which is cheaper for the engine to match.
                e += in_host ? "[/:]" : kSeparatorOrEnd;
                return std::nullopt;
            }
            e += kSeparator;
            in_host = false;
        } else {
            if (std::strchr(".+?()[]{}\\|$^", c)) {
                e += '\\';
            }
            e += c;
            ++out.literal_chars;
            if (c == '/' || c == ':' || c == '?') {
                in_host = false;
            }
        }
    }
    if (end_anchor) {
        e += '$';
    }
    return std::nullopt;
}

struct Lists {
    std::vector<Rule> blocks;
    std::vector<Rule> hides;
    std::vector<Rule> exceptions;
    std::vector<Rule> important;
};

std::optional<FilterSkip> convert_hiding(std::string_view domains, std::string_view marker,
                                         std::string_view selector, Lists& lists) {
    if (marker != "##" && marker != "#@#") {
        return FilterSkip::ProceduralHiding;
    }
    std::string sel = trim_blanks(selector);
    if (sel.empty() || sel.front() == '+' || sel.front() == '^') {
        return FilterSkip::ProceduralHiding;
    }
    for (const char* mark : kProceduralMarks) {
        if (sel.find(mark) != std::string::npos) {
            return FilterSkip::ProceduralHiding;
        }
    }
    if (!utf8_valid(sel)) {
        return FilterSkip::NotAscii;
    }
    std::vector<std::string> included, excluded;
    if (!parse_domains(domains, ',', included, excluded)) {
        return FilterSkip::Domains;
    }
    // Only hiding for named sites is kept, so exceptions to hiding, which
    // lift a generic rule on some sites, have nothing left to lift.
    if (marker == "#@#") {
        return FilterSkip::HidingException;
    }
    // Hiding on every site (or every site but some) would make each page
    // build a style sheet of all such selectors, in every page process.
    if (included.empty()) {
        return FilterSkip::GenericHiding;
    }
    Rule r;
    r.url_filter = ".*";
    r.if_domain = std::move(included);
    r.action = "css-display-none";
    r.selector = std::move(sel);
    lists.hides.push_back(std::move(r));
    return std::nullopt;
}

std::optional<FilterSkip> convert_network(std::string_view line, Lists& lists) {
    const bool exception = line.substr(0, 2) == "@@";
    if (exception) {
        line.remove_prefix(2);
    }
    std::string_view pattern = line;
    std::string_view options;
    bool has_options = false;
    // A regular expression may hold "$" itself; its options follow the
    // closing slash.
    const std::size_t dollar = line.rfind('$');
    if (dollar != std::string_view::npos &&
        !(line.size() > 2 && line.front() == '/' && line.back() == '/')) {
        pattern = line.substr(0, dollar);
        options = line.substr(dollar + 1);
        has_options = true;
    }

    Rule r;
    r.action = exception ? "ignore-previous-rules" : "block";
    bool important = false;
    bool frames = false;
    std::vector<const char*> wanted, unwanted;
    bool unwanted_frames = false;
    std::vector<std::string> included, excluded;
    if (has_options) {
        if (options.empty()) {
            return FilterSkip::Option;
        }
        std::size_t start = 0;
        while (start <= options.size()) {
            std::size_t end = options.find(',', start);
            if (end == std::string_view::npos) {
                end = options.size();
            }
            std::string option = trim_blanks(options.substr(start, end - start));
            start = end + 1;
            if (option.empty()) {
                return FilterSkip::Option;
            }
            const bool negated = option.front() == '~';
            std::string_view body = std::string_view(option).substr(negated ? 1 : 0);
            const std::size_t eq = body.find('=');
            const std::string name = ascii_lower(body.substr(0, eq));
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view() : body.substr(eq + 1);
            if ((name == "domain" || name == "from") && !negated && eq != std::string_view::npos) {
                if (!parse_domains(value, '|', included, excluded)) {
                    return FilterSkip::Domains;
                }
                continue;
            }
            if (eq != std::string_view::npos) {
                return FilterSkip::Option;
            }
            if (name == "third-party" || name == "3p" || name == "first-party" || name == "1p") {
                const bool third = (name == "third-party" || name == "3p") != negated;
                r.load_type = third ? "third-party" : "first-party";
                continue;
            }
            if (name == "match-case" && !negated) {
                r.case_sensitive = true;
                continue;
            }
            if (name == "important" && !negated && !exception) {
                important = true;
                continue;
            }
            const TypeOption* type = nullptr;
            for (const TypeOption& t : kTypeOptions) {
                if (name == t.name) {
                    type = &t;
                }
            }
            if (!type) {
                return FilterSkip::Option;
            }
            if (type->types.empty()) {
                (negated ? unwanted_frames : frames) = true;
            } else {
                auto& into = negated ? unwanted : wanted;
                into.insert(into.end(), type->types.begin(), type->types.end());
            }
        }
    }

    Pattern p;
    if (auto skip = translate_pattern(pattern, p)) {
        return skip;
    }
    const bool has_domains = !included.empty() || !excluded.empty();
    if (p.expression.empty()) {
        // Every address, which only a filter bound to some sites may ask for.
        if (!has_domains) {
            return FilterSkip::TooGeneral;
        }
        p.expression = ".*";
    } else if ((p.host_anchored && p.literal_chars == 0) ||
               (!p.host_anchored && !has_domains && p.literal_chars < 3)) {
        return FilterSkip::TooGeneral;
    }
    r.url_filter = std::move(p.expression);
    r.if_domain = std::move(included);
    r.unless_domain = std::move(excluded);

    // Which resource types, and whether frames get a rule too.
    const bool typed = !wanted.empty() || frames;
    bool frame_rule = frames;
    if (!typed) {
        for (const char* t : kSubresourceTypes) {
            if (std::find_if(unwanted.begin(), unwanted.end(), [&](const char* u) {
                    return std::strcmp(u, t) == 0;
                }) == unwanted.end()) {
                wanted.push_back(t);
            }
        }
        // A filter for a whole host also keeps that host out of frames.
        frame_rule = p.host_anchored && !unwanted_frames;
    }
    std::vector<Rule>& into = exception   ? lists.exceptions
                              : important ? lists.important
                                          : lists.blocks;
    if (!wanted.empty()) {
        Rule typed_rule = r;
        for (const char* t : wanted) {
            if (std::find(typed_rule.types.begin(), typed_rule.types.end(), t) ==
                typed_rule.types.end()) {
                typed_rule.types.emplace_back(t);
            }
        }
        into.push_back(std::move(typed_rule));
    }
    if (frame_rule) {
        Rule frame = std::move(r);
        frame.types = {"document"};
        frame.child_frame = true;
        into.push_back(std::move(frame));
    }
    if (wanted.empty() && !frame_rule) {
        return FilterSkip::Option;
    }
    return std::nullopt;
}

// The element-hiding marker of a line, if it has one: "##", "#@#", or an
// extended one ("#?#", "#$#", …), after a prefix that can only be domains.
std::optional<std::size_t> hiding_marker(std::string_view line, std::size_t& length) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (c == '#') {
            static constexpr std::string_view kMarkers[] = {"#@?#", "#@$#", "#@%#", "#@#",
                                                            "##",   "#?#",  "#$#",  "#%#"};
            for (std::string_view m : kMarkers) {
                if (line.substr(i, m.size()) == m) {
                    length = m.size();
                    return i;
                }
            }
            return std::nullopt;
        }
        if (c == '/' || c == '|' || c == '$' || c == '^' || c == '@' || c == '&' || c == '?' ||
            c == '=') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

const char* FilterListConverter::skip_name(FilterSkip reason) {
    static constexpr const char* kNames[kFilterSkipCount] = {"regular expressions",
                                                             "options without a counterpart",
                                                             "procedural hiding",
                                                             "hiding exceptions",
                                                             "generic hiding",
                                                             "domains",
                                                             "not ASCII",
                                                             "too general",
                                                             "too long"};
    return kNames[static_cast<std::size_t>(reason)];
}

ConvertedFilterList FilterListConverter::convert(std::string_view list) {
    ConvertedFilterList result;
    result.json.assign(2, '[');
    result.json.back() = ']';
    if (list.size() > kMaxListBytes || list.find('\0') != std::string_view::npos) {
        result.refused = true;
        return result;
    }
    Lists lists;
    auto skip = [&](FilterSkip reason) {
        ++result.skipped;
        ++result.skipped_by[static_cast<std::size_t>(reason)];
    };
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string_view raw = list.substr(start, end - start);
        start = end + 1;
        if (raw.size() > kMaxLineBytes) {
            skip(FilterSkip::TooLong);
            continue;
        }
        const std::string line = trim_blanks(raw);
        // Comments, the list's header and its metadata are not filters.
        if (line.empty() || line.front() == '!' || line.front() == '[') {
            continue;
        }
        std::optional<FilterSkip> skipped;
        std::size_t marker_length = 0;
        if (auto at = hiding_marker(line, marker_length)) {
            std::string_view v(line);
            skipped = convert_hiding(v.substr(0, *at), v.substr(*at, marker_length),
                                     v.substr(*at + marker_length), lists);
        } else {
            skipped = convert_network(line, lists);
        }
        if (skipped) {
            skip(*skipped);
        } else {
            ++result.kept;
        }
    }

    // An exception lifts only the rules before it; important filters stand
    // above exceptions.
    std::string& out = result.json;
    out.clear();
    out.push_back('[');
    for (const auto* group : {&lists.blocks, &lists.hides, &lists.exceptions, &lists.important}) {
        for (const Rule& r : *group) {
            append_rule(out, r);
            ++result.rules;
        }
    }
    out += "]";
    return result;
}

}  // namespace platform
