#pragma once
// Detached signatures in the minisign format, checked with libsodium: a file
// is trusted only when its signature was made by the configured public key,
// over these very bytes, and the signature's trusted comment carries a valid
// signature of its own. Both of minisign's forms are read: the legacy one
// signs the file itself ("Ed"), the current one signs its BLAKE2b-512 hash
// ("ED").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key as minisign prints it (one base64 line), or a whole public key file
// whose last line is that; nothing else.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The four lines of a .minisig file: untrusted comment, signature, trusted
// comment, global signature.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view text);

enum class SignatureCheck {
    Good,
    NoKey,              // no public key is configured
    BadKey,             // the configured key cannot be read
    Malformed,          // the signature text cannot be read
    OtherKey,           // the signature names another key
    BadSignature,       // the file's bytes were not signed by the key
    BadTrustedComment,  // the trusted comment was changed
    Unreadable,         // the file cannot be read
};

// Checks `file` against the signature text and the public key text. When
// the check is Good and `trusted_comment` is given, it receives the
// signature's trusted comment, which the key vouches for as well.
SignatureCheck verify_minisign(const std::string& file, std::string_view signature_text,
                               std::string_view public_key_text,
                               std::string* trusted_comment = nullptr);

}  // namespace platform
