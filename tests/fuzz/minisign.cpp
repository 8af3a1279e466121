// Minisign public keys and signatures as a server or a user might hand them
// over. A key or signature that parses is written out again in the
// canonical form and must parse to the same values; the check's verdict
// must be the one its parts call for, Good only when both signatures hold.
#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Text.h"
#include "platform/services/Minisign.h"
#include "tests/fuzz/FuzzHome.h"

namespace {

// Appends the raw bytes of every part without a separator and encodes them as one block, so
// key_text's three parts come out as a single base64 line. A part needs data() and size() over
// byte-sized elements.
template <typename... Parts>
std::string base64(const Parts&... parts) {
    std::string raw;
    (raw.append(reinterpret_cast<const char*>(parts.data()), parts.size()), ...);
    // The encoded length counts libsodium's closing NUL: 3 raw bytes give 5, four characters and
    // the NUL. The resize below drops that last byte, which would otherwise end up inside the
    // text.
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                      raw.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string key_text(const platform::MinisignPublicKey& key) {
    return "untrusted comment: minisign public key\n" +
           base64(std::string("Ed"), key.key_id, key.key) + "\n";
}

// The two algorithm letters are the only place the prehashed flag is written, so a wrong case here
// would read back as the other kind of signature.
std::string signature_text(const platform::MinisignSignature& sig) {
    return "untrusted comment: signature\n" +
           base64(std::string(sig.prehashed ? "ED" : "Ed"), sig.key_id, sig.signature) +
           // A line break of CR LF keeps a comment's own trailing CR: the
           // reader takes one off.
           "\ntrusted comment: " + sig.trusted_comment + "\r\n" + base64(sig.global_signature) +
           "\n";
}

// Works out the verdict straight from libsodium, apart from verify_minisign, so that the two can
// be compared. The same key must verify both signatures.
bool holds(const platform::MinisignSignature& sig, const platform::MinisignPublicKey& key,
           const std::string& contents) {
    std::string message = contents;
    if (sig.prehashed) {
        // A prehashed signature is made over the unkeyed 64-byte BLAKE2b hash of the contents, not
        // over the contents themselves.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash,
                           reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                           nullptr, 0);
        message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    // The global signature covers the first signature's bytes followed directly by the trusted
    // comment, so a changed comment fails the second check while the first can still hold.
    std::string global(sig.signature.begin(), sig.signature.end());
    global += sig.trusted_comment;
    return crypto_sign_verify_detached(sig.signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data()) == 0 &&
           crypto_sign_verify_detached(sig.global_signature.data(),
                                       reinterpret_cast<const unsigned char*>(global.data()),
                                       global.size(), key.key.data()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string contents = "the signed file\n";
    // Written on the first input only and shared by all later ones, which just read it.
    static const std::string file = [] {
        const std::string f = fuzz::home() + "/package";
        fuzz::put_file(f, contents);
        return f;
    }();
    // sodium_init gives 0 the first time and 1 on each later input; only a negative result is a
    // failure.
    fuzz::check(sodium_init() >= 0, "libsodium does not start");

    FuzzedDataProvider in(data, size);
    const std::string key_input = in.ConsumeRandomLengthString(256);
    const std::string signature_input = in.ConsumeRemainingBytesAsString();

    const auto key = platform::parse_minisign_public_key(key_input);
    if (key) {
        const auto again = platform::parse_minisign_public_key(key_text(*key));
        fuzz::check(again && again->key_id == key->key_id && again->key == key->key,
                    "a public key does not read back");
    }
    const auto sig = platform::parse_minisign_signature(signature_input);
    if (sig) {
        const auto again = platform::parse_minisign_signature(signature_text(*sig));
        fuzz::check(again && again->prehashed == sig->prehashed && again->key_id == sig->key_id &&
                        again->signature == sig->signature &&
                        again->trusted_comment == sig->trusted_comment &&
                        again->global_signature == sig->global_signature,
                    "a signature does not read back", sig->trusted_comment);
    }

    using platform::SignatureCheck;
    // The order of the branches decides which verdict wins: with a blank key and a torn signature,
    // NoKey is expected, not Malformed. The last two branches dereference key and sig, which the
    // earlier ones have shown to be present.
    SignatureCheck expected;
    if (platform::trim_blanks(key_input).empty()) {
        expected = SignatureCheck::NoKey;
    } else if (!key) {
        expected = SignatureCheck::BadKey;
    } else if (!sig) {
        expected = SignatureCheck::Malformed;
    } else if (sig->key_id != key->key_id) {
        expected = SignatureCheck::OtherKey;
    } else {
        expected =
            holds(*sig, *key, contents) ? SignatureCheck::Good : SignatureCheck::BadSignature;
    }
    // Takes the raw texts, signature before key, so its own parsing is tested too. Both are
    // strings, and swapping them would still compile.
    const SignatureCheck verdict = platform::verify_minisign(file, signature_input, key_input);
    if (expected == SignatureCheck::BadSignature) {
        // Which of the two signatures failed is the check's own business.
        fuzz::check(
            verdict == SignatureCheck::BadSignature || verdict == SignatureCheck::BadTrustedComment,
            "a bad signature is not refused");
    } else {
        fuzz::check(verdict == expected, "the check gives the wrong verdict");
    }
    return 0;
}
