/*
 * Turns the outcome of a failed load into the HTML shown in its place. An engine error is looked
 * up by domain and code to give a failure kind, or nothing when no page is due; that kind then
 * selects a heading and an explanation, which are wrapped in a shared page shell. A refused port
 * is recognised from the address alone, and certificate warnings go through the same shell with a
 * list built from flag bits. The only state is constant tables, so the functions can be called in
 * any order.
 */
#include "platform/core/ErrorPages.h"
#include "resources/Texts.h"

#include "platform/core/Text.h"

namespace platform {
namespace {

namespace text = resources::text;

// The engine gives up after this many redirects and says so without an
// error domain.
constexpr int kRedirectLimit = 20;

// Error domains and codes as the engine and GIO report them.
constexpr std::string_view kGioDomain = "g-io-error-quark";
constexpr std::string_view kResolverDomain = "g-resolver-error-quark";
constexpr std::string_view kNetworkDomain = "WebKitNetworkError";
constexpr std::string_view kPolicyDomain = "WebKitPolicyError";
constexpr std::string_view kPluginDomain = "WebKitPluginError";

// An empty `failure` means the error is known and deserves no page, which differs from a pair that
// is not listed: that one becomes LoadFailure::Other.
struct Known {
    std::string_view domain;
    int code;
    std::optional<LoadFailure> failure;
};

constexpr Known kKnownErrors[] = {
    {kGioDomain, 1, LoadFailure::FileNotFound},       // not found
    {kGioDomain, 19, std::nullopt},                   // cancelled
    {kGioDomain, 24, LoadFailure::TimedOut},          // timed out
    {kGioDomain, 28, LoadFailure::HostNotFound},      // host not found
    {kGioDomain, 39, LoadFailure::CannotConnect},     // connection refused
    {kGioDomain, 37, LoadFailure::CannotConnect},     // host unreachable
    {kGioDomain, 38, LoadFailure::CannotConnect},     // network unreachable
    {kGioDomain, 40, LoadFailure::CannotConnect},     // proxy failed
    {kResolverDomain, 0, LoadFailure::HostNotFound},  // not found
    {kResolverDomain, 1, LoadFailure::HostNotFound},  // temporary failure
    {kNetworkDomain, 302, std::nullopt},              // cancelled
    {kNetworkDomain, 301, LoadFailure::CannotShow},   // unknown protocol
    {kNetworkDomain, 303, LoadFailure::FileNotFound},
    {kPolicyDomain, 100, LoadFailure::CannotShow},  // MIME type
    {kPolicyDomain, 101, LoadFailure::CannotShow},  // address
    {kPolicyDomain, 102, std::nullopt},             // became a download, or was ignored
    {kPolicyDomain, 103, LoadFailure::CannotShow},  // port blocked
    {kPluginDomain, 204, std::nullopt},             // handed to a plug-in
};

struct Text {
    LoadFailure failure;
    ErrorPageText text;
};

// The row for Other has to stay, because error_page_text falls back on it.
constexpr Text kTexts[] = {
    {LoadFailure::CannotConnect, {text::kCannotConnect, text::kCannotConnectWhy}},
    {LoadFailure::HostNotFound, {text::kHostNotFound, text::kHostNotFoundWhy}},
    {LoadFailure::TimedOut, {text::kTimedOut, text::kTimedOutWhy}},
    {LoadFailure::TooManyRedirects, {text::kTooManyRedirects, text::kTooManyRedirectsWhy}},
    {LoadFailure::CannotShow, {text::kCannotShow, text::kCannotShowWhy}},
    {LoadFailure::FileNotFound, {text::kFileNotFound, text::kFileNotFoundWhy}},
    {LoadFailure::PortBlocked, {text::kPortBlocked, text::kPortBlockedWhy}},
    {LoadFailure::Other, {text::kLoadFailed, text::kLoadFailedWhy}},
};

struct Problem {
    CertificateProblem flag;
    const char* text;
};

// The order of the rows is the order of the sentences on the page.
constexpr Problem kProblems[] = {
    {CertUnknownCa, text::kCertUnknownCa},       {CertBadIdentity, text::kCertBadIdentity},
    {CertNotActivated, text::kCertNotActivated}, {CertExpired, text::kCertExpired},
    {CertRevoked, text::kCertRevoked},           {CertInsecure, text::kCertInsecure},
    {CertGenericError, text::kCertGenericError},
};

constexpr const char* kStyle =
    "body{font:15px sans-serif;color:#333;margin:48px;max-width:640px}"
    "h1{font-size:22px;font-weight:normal}"
    ".address{color:#666;word-break:break-all}"
    "a.button{display:inline-block;margin-top:16px;padding:6px 18px;border:1px solid #999;"
    "border-radius:3px;color:#222;background:#f4f4f4;text-decoration:none}"
    ".warning h1{color:#b00}";

// Escapes `title` itself but inserts `body_class` and `body` as they are, so callers pass a plain
// title and a body whose variable parts are already escaped.
std::string page(std::string_view title, std::string_view body_class, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" +
           escape_html(title) + "</title><style>" + kStyle + "</style></head><body class=\"" +
           std::string(body_class) + "\">" + body + "</body></html>";
}

}  // namespace

bool is_blocked_port_address(std::string_view uri) {
    // Ports every engine has refused for a long time; a port missing here
    // only means the engine's own empty page.
    static constexpr int kBlocked[] = {1,   7,   9,   11,  13,  15,  17,  19,   20,   21,  22,  23,
                                       25,  37,  42,  43,  53,  77,  79,  87,   95,   101, 102, 103,
                                       104, 109, 110, 111, 113, 115, 117, 119,  123,  135, 139, 143,
                                       179, 389, 465, 512, 513, 514, 515, 526,  530,  531, 532, 540,
                                       556, 563, 587, 601, 636, 993, 995, 2049, 4045, 6000};
    std::string_view rest;
    // substr clamps its length, so an address shorter than the prefix simply fails to match.
    if (iequals_ascii(uri.substr(0, 7), "http://")) {
        rest = uri.substr(7);
    } else if (iequals_ascii(uri.substr(0, 8), "https://")) {
        rest = uri.substr(8);
    } else {
        return false;
    }
    // Cut to the authority first, since a path or query may hold '@' and ':' too: "host/a:25"
    // becomes "host" and has no port.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // Drops the user part, so that in "user:25@host" the 25 is not taken for a port.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        rest = rest.substr(at + 1);
    }
    // The port follows the last ':' that is not inside an IPv6 literal.
    const auto colon = rest.rfind(':');
    // In "[::1]" the last colon lies before the bracket, so there is no port; in "[::1]:25" it
    // lies after, and the port is 25.
    if (colon == std::string_view::npos ||
        (rest.find(']') != std::string_view::npos && colon < rest.find(']'))) {
        return false;
    }
    const std::string_view digits = rest.substr(colon + 1);
    // At most five digits keep the sum below at 99999 or less, well within an int. Nothing after
    // the colon ("host:") names no port.
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        port = port * 10 + (c - '0');
    }
    for (int blocked : kBlocked) {
        if (port == blocked) {
            return true;
        }
    }
    return false;
}

// The table is asked first, and an empty result from it is final. Its rows all name a domain, so
// an error without one always reaches the redirect test.
std::optional<LoadFailure> classify_load_error(std::string_view domain, int code, int redirects) {
    for (const Known& k : kKnownErrors) {
        if (k.domain == domain && k.code == code) {
            return k.failure;
        }
    }
    if (domain.empty() && redirects >= kRedirectLimit) {
        return LoadFailure::TooManyRedirects;
    }
    return LoadFailure::Other;
}

ErrorPageText error_page_text(LoadFailure failure) {
    for (const Text& t : kTexts) {
        if (t.failure == failure) {
            return t.text;
        }
    }
    // Recurses once at most, as Other has a row of its own.
    return error_page_text(LoadFailure::Other);
}

std::string error_page_html(LoadFailure failure, std::string_view address) {
    // This variable hides the namespace alias `text` for ordinary use, yet `text::kReload` below
    // still compiles: a name before "::" is looked up among namespaces and types only.
    const ErrorPageText text = error_page_text(failure);
    // Sanitized before it is escaped, then used both as visible text and inside the quoted href.
    const std::string shown = escape_html(utf8_sanitize(address));
    // Loading a refused port again cannot help, so its page offers no reload.
    const std::string reload =
        failure == LoadFailure::PortBlocked
            ? std::string()
            : "<a class=\"button\" href=\"" + shown + "\">" + text::kReload + "</a>";
    // The title is passed unescaped because page() escapes it; passing `shown` would turn "&" into
    // "&amp;amp;".
    return page(utf8_sanitize(address), "error",
                std::string("<h1>") + text.heading + "</h1><p class=\"address\">" + shown +
                    "</p><p>" + text.explanation + "</p>" + reload);
}

std::vector<std::string> certificate_problem_texts(unsigned flags) {
    std::vector<std::string> texts;
    for (const Problem& p : kProblems) {
        // Flags 9 (1 + 8) give the unknown-CA and the expired sentence. Bits without a row are
        // ignored, so flags holding only such bits, or 0, leave the list empty for the general
        // sentence.
        if (flags & p.flag) {
            texts.emplace_back(p.text);
        }
    }
    if (texts.empty()) {
        texts.emplace_back(text::kCertNotVerified);
    }
    return texts;
}

std::string certificate_page_html(std::string_view host, unsigned flags,
                                  std::string_view proceed_uri) {
    // The host comes from outside and is placed in the page twice, in the text and in the link's
    // label, so it is made valid UTF-8 and escaped once here.
    const std::string shown_host = escape_html(utf8_sanitize(host));
    std::string problems;
    for (const std::string& text : certificate_problem_texts(flags)) {
        problems += "<li>" + text + "</li>";
    }
    return page(text::kCertificateTitle, "warning",
                std::string("<h1>") + text::kCertificateHeading + "</h1><p><b>" + shown_host +
                    "</b>" + text::kCertificateUntrusted + "</p><ul>" + problems + "</ul><p>" +
                    text::kCertificateRisk + "</p><a class=\"button\" href=\"" +
                    escape_html(proceed_uri) + "\">" + text::kProceedBefore + shown_host +
                    text::kProceedAfter + "</a>");
}

}  // namespace platform
