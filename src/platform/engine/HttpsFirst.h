#pragma once
// HTTPS first: an address typed without a scheme, and a link to http: on a
// host that answered over HTTPS before, are tried over HTTPS first. The try
// falls back to HTTP when the host has no HTTPS: the connection is refused,
// TLS fails (a certificate the engine does not trust included, as the other
// browsers' HTTPS-first modes do, since HTTP is what the person would have
// had anyway), or nothing is committed within kTryMs. The fallback holds for
// the host until the end of the run. An http:// address typed as such is
// kept; loopback, private and single-label hosts go straight to HTTP.
// Interface thread only.
#include <string>
#include <string_view>

namespace platform {

class HttpsFirst {
  public:
    // How long the HTTPS try may take before HTTP is tried instead.
    static constexpr int kTryMs = 3000;

    // Whether a host is on the person's own machine or network: loopback,
    // the private ranges of IPv4 and IPv6, link-local, ".localhost" and
    // ".local" names and names of one label.
    static bool private_host(std::string_view host);

    // The https: address of an http: one ("" for any other address).
    static std::string upgraded(std::string_view http_address);

    // For a text typed without a scheme whose completed address is
    // `http_address`: the https: address to try first, or "" to go
    // straight to HTTP.
    static std::string first_try_for_typed(std::string_view http_address);
    // For an http: address a page went to: the https: address to load
    // instead, or "".
    static std::string first_try_for_link(std::string_view http_address);

    // What the run learnt: a host that answered over HTTPS, and one whose
    // HTTPS try failed.
    static void answered_over_https(std::string_view host);
    static void fell_back(std::string_view host);
    static bool has_fallen_back(std::string_view host);

    // Tests: hosts (loopback ones) to treat as public, so that a loopback
    // TLS server can stand in for a site; TARNEL_TEST_PUBLIC_HOSTS (names
    // separated by commas) does the same for the whole program. And a
    // certificate (PEM file) the engine is to trust for a host.
    static void treat_as_public(const std::string& host);
    static bool trust_certificate(const std::string& pem_file, const std::string& host);
};

}  // namespace platform
