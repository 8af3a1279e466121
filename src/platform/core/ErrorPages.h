#pragma once
// The pages shown in place of a page that could not be loaded: what went
// wrong in plain words, the address asked for, and the way on. Display-free,
// so every text can be checked without the engine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LoadFailure {
    CannotConnect,
    HostNotFound,
    TimedOut,
    TooManyRedirects,
    // An address or a response the engine cannot show (and did not save).
    CannotShow,
    FileNotFound,
    // A web address on a port of another service (mail, file transfer …),
    // which the engine refuses without reporting a failure.
    PortBlocked,
    Other,
};

// What an engine error means for the person. `domain` is the error domain's
// name and `code` its code; `redirects` counts the redirects the load had
// followed, since the engine reports a redirect loop without a domain.
// Nothing for a load that was stopped or handed over to a download: those
// show no page.
std::optional<LoadFailure> classify_load_error(std::string_view domain, int code, int redirects);

// Whether `uri` is an http or https address on a port the engine never
// loads: the long-standing list of other services' ports that every engine
// refuses. The engine then shows an empty page and reports nothing, so the
// browser answers these itself.
bool is_blocked_port_address(std::string_view uri);

struct ErrorPageText {
    const char* heading;
    const char* explanation;
};
ErrorPageText error_page_text(LoadFailure failure);

// The whole page for a failed load of `address`; its "重新加载" link loads
// the address again.
std::string error_page_html(LoadFailure failure, std::string_view address);

// Certificate problems, with the bit values of the TLS library's flags.
enum CertificateProblem : unsigned {
    CertUnknownCa = 1u << 0,
    CertBadIdentity = 1u << 1,
    CertNotActivated = 1u << 2,
    CertExpired = 1u << 3,
    CertRevoked = 1u << 4,
    CertInsecure = 1u << 5,
    CertGenericError = 1u << 6,
};

// One sentence per problem set in `flags`, in the order above; a general
// sentence when none is known.
std::vector<std::string> certificate_problem_texts(unsigned flags);

// The warning for a certificate `host` presented. Going on is a link to
// `proceed_uri`, which only the browser understands.
std::string certificate_page_html(std::string_view host, unsigned flags,
                                  std::string_view proceed_uri);

}  // namespace platform
