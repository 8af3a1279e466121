/*
 * Checks a file against a minisign signature with libsodium. The key text and the signature text
 * are each cut into lines and base64-decoded into fixed-size fields, and a text that breaks the
 * layout yields nothing. Verification parses both, compares their key ids, maps the file and then
 * checks two signatures with the same key: one over the file or its hash, one over the first
 * signature plus the trusted comment. The first check that fails decides the result.
 */
#include "platform/services/Minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/Text.h"

namespace platform {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// The two algorithm marks differ only in the case of the second letter, so they must be compared
// case-sensitively.
constexpr std::string_view kLegacyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kKeyIdBytes = 8;

// sodium_init gives 1 when the library is already set up, so only a negative value counts as
// failure.
bool sodium_ready() {
    // sodium_init is safe to call from several threads and more than once.
    return sodium_init() >= 0;
}

// Exactly `size` bytes from strict base64 (no blanks inside, padding as
// required), or false.
bool decode_exact(std::string_view text, std::uint8_t* out, std::size_t size) {
    // The spare bytes let a slightly too long text decode, after which the length test refuses it.
    // A public key is 2 + 8 + 32 = 42 bytes, or 56 base64 characters.
    std::vector<unsigned char> buffer(size + 3);
    std::size_t length = 0;
    if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != size) {
        return false;
    }
    // Reached only after the length matched, so `out` is untouched on failure.
    std::memcpy(out, buffer.data(), size);
    return true;
}

// The text's lines without their line ends; a final line end makes no empty
// line.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; an empty
    // line in the middle is kept.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Holds a whole file mapped for reading; an empty file maps to nothing.
class MappedFile {
  public:
    explicit MappedFile(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat st {};
        // Only regular files are accepted; for a directory or a device ok() stays false.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<std::size_t>(st.st_size);
            // mmap refuses a length of zero, so an empty file counts as read without a mapping.
            if (size_ == 0) {
                ok_ = true;
            } else {
                void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p != MAP_FAILED) {
                    data_ = static_cast<const unsigned char*>(p);
                    ok_ = true;
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) {
            ::munmap(const_cast<unsigned char*>(data_), size_);
        }
    }
    // A copy would unmap the same memory a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    // Never null, so an empty file can be passed on as a message of length 0.
    const unsigned char* data() const {
        return data_ ? data_ : reinterpret_cast<const unsigned char*>("");
    }
    std::size_t size() const { return size_; }

  private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    // Must be checked before data() and size(): after a failed mmap, size_ still holds the file's
    // length while there is no data.
    bool ok_ = false;
};

}  // namespace

// Takes the bare key line alone, or an untrusted comment line followed by the key line. Blank
// lines at the end are ignored.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    if (!sodium_ready()) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = split_lines(text);
    while (!lines.empty() && trim_blanks(lines.back()).empty()) {
        lines.pop_back();
    }
    if (lines.empty() || lines.size() > 2 ||
        (lines.size() == 2 && !starts_with(lines[0], kUntrustedPrefix))) {
        return std::nullopt;
    }
    // Blanks around the key are removed first because the strict decoding refuses them.
    std::string line = trim_blanks(lines.back());
    std::uint8_t raw[kAlgorithmBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES];
    // The key carries the "Ed" mark even when the signatures made with it are of the prehashed
    // kind.
    if (!decode_exact(line, raw, sizeof raw) ||
        std::string_view(reinterpret_cast<const char*>(raw), kAlgorithmBytes) != kLegacyAlgorithm) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw + kAlgorithmBytes, kKeyIdBytes);
    std::memcpy(key.key.data(), raw + kAlgorithmBytes + kKeyIdBytes, key.key.size());
    return key;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view text) {
    if (!sodium_ready()) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = split_lines(text);
    // Only truly empty lines are dropped here, unlike in the key parser; a last line holding just
    // spaces counts as a fifth line and the text is refused.
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    if (lines.size() != 4 || !starts_with(lines[0], kUntrustedPrefix) ||
        !starts_with(lines[2], kTrustedPrefix)) {
        return std::nullopt;
    }
    MinisignSignature sig;
    std::uint8_t raw[kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES];
    if (!decode_exact(lines[1], raw, sizeof raw) ||
        !decode_exact(lines[3], sig.global_signature.data(), sig.global_signature.size())) {
        return std::nullopt;
    }
    std::string_view algorithm(reinterpret_cast<const char*>(raw), kAlgorithmBytes);
    if (algorithm == kPrehashedAlgorithm) {
        sig.prehashed = true;
    } else if (algorithm != kLegacyAlgorithm) {
        return std::nullopt;
    }
    std::memcpy(sig.key_id.data(), raw + kAlgorithmBytes, kKeyIdBytes);
    std::memcpy(sig.signature.data(), raw + kAlgorithmBytes + kKeyIdBytes, sig.signature.size());
    // The comment is kept exactly as written after the prefix, since its bytes are part of what
    // the global signature covers. Trimming it would make verification fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    return sig;
}

// `trusted_comment` may be null and is written only when the result is Good, so a caller never
// receives a comment that failed verification.
SignatureCheck verify_minisign(const std::string& file, std::string_view signature_text,
                               std::string_view public_key_text, std::string* trusted_comment) {
    if (trim_blanks(public_key_text).empty()) {
        return SignatureCheck::NoKey;
    }
    std::optional<MinisignPublicKey> key = parse_minisign_public_key(public_key_text);
    if (!key) {
        return SignatureCheck::BadKey;
    }
    std::optional<MinisignSignature> sig = parse_minisign_signature(signature_text);
    if (!sig) {
        return SignatureCheck::Malformed;
    }
    // Compared before the file is opened, so a signature made with another key is reported as
    // OtherKey even if the file is unreadable.
    if (sig->key_id != key->key_id) {
        return SignatureCheck::OtherKey;
    }
    MappedFile contents(file);
    if (!contents.ok()) {
        return SignatureCheck::Unreadable;
    }
    const unsigned char* message = contents.data();
    unsigned long long message_size = contents.size();
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // A prehashed signature covers the 64-byte unkeyed BLAKE2b hash of the file, a legacy one the
    // file's own bytes.
    if (sig->prehashed) {
        crypto_generichash(hash, sizeof hash, contents.data(), contents.size(), nullptr, 0);
        message = hash;
        message_size = sizeof hash;
    }
    if (crypto_sign_verify_detached(sig->signature.data(), message, message_size,
                                    key->key.data()) != 0) {
        return SignatureCheck::BadSignature;
    }
    // The trusted comment is signed together with the signature, so neither
    // can be swapped for another file's.
    std::vector<unsigned char> global(sig->signature.begin(), sig->signature.end());
    // The signed message is the 64 signature bytes followed directly by the comment, so a 20-byte
    // comment gives 84 bytes.
    global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(),
                                    key->key.data()) != 0) {
        return SignatureCheck::BadTrustedComment;
    }
    if (trusted_comment) {
        *trusted_comment = sig->trusted_comment;
    }
    return SignatureCheck::Good;
}

}  // namespace platform
