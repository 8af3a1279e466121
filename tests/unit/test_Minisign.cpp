// Detached signatures of update packages, made by the minisign tool with key
// pairs made here: only the configured key's signature over these very bytes,
// with its trusted comment intact, passes.
#include "platform/services/Minisign.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/MinisignTool.h"
#include "tests/support/core/TestFiles.h"

using platform::SignatureCheck;

namespace {

// A final line end makes no extra line: "a\nb\n" gives two. A \r before the line end stays in the
// line, and an empty text gives no lines, so callers that index the result need a real signature.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Puts back what lines_of took apart. Each line gets a line end, the last one too.
std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l + "\n";
    }
    return text;
}

constexpr const char* kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six bits come in per letter, and a byte goes out once eight are held. For "TWE=" the values 19,
// 22 and 4 give the two bytes "Ma"; the two bits left over are dropped.
std::string base64_decode(const std::string& text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        // The length of 64 keeps the string's closing null out of the search. The first character
        // outside the alphabet, = included, ends the decoding.
        const char* p = std::char_traits<char>::find(kAlphabet, 64, c);
        if (!p) {
            break;
        }
        bits = (bits << 6) | static_cast<unsigned>(p - kAlphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// Three bytes become four letters, with = for each byte missing at the end. "Ma" fills the upper
// 16 bits of n, which gives 19, 22 and 4, so "TWE=".
std::string base64_encode(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Where char is signed, a byte of 0x80 or more would spread ones over the upper bits; the
        // cast to unsigned char prevents that.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// The signature with the key id of `key` put in place of its own, as an
// attacker would to get past the id comparison.
std::string with_key_id_of(const std::string& signature, const std::string& public_key) {
    std::vector<std::string> lines = lines_of(signature);
    std::string raw = base64_decode(lines[1]);
    const std::string key = base64_decode(public_key);
    // The id takes bytes 2 to 9 in both the decoded signature and the decoded key, behind the two
    // bytes of the algorithm. The signature bytes after it stay those of the other key.
    raw.replace(2, 8, key.substr(2, 8));
    lines[1] = base64_encode(raw);
    return join(lines);
}

// Before each test, two key pairs and a small package are made in a test folder. A failed
// assertion in SetUp keeps the test body from running, so the tests can rely on both keys being
// there.
class MinisignTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("minisign");
        ASSERT_FALSE(folder_.empty());
        keys_ = test_support::make_minisign_keys(folder_, "release");
        other_ = test_support::make_minisign_keys(folder_, "other");
        ASSERT_FALSE(keys_.public_key.empty()) << "the minisign tool is needed";
        ASSERT_FALSE(other_.public_key.empty());
        package_ = folder_ + "/TarnelUpdate.exe";
        test_support::write_bytes(package_, "#!/bin/sh\necho the new version\n");
    }

    // The signature text the tool makes for `file`.
    std::string sign(const test_support::MinisignKeys& keys, const std::string& file,
                     bool legacy = false) {
        // The name depends on the file and the form, not on the key. Signing one file with both
        // keys thus writes to the same path twice, so the text is read back before the next call
        // can replace it.
        const std::string out = file + (legacy ? ".legacy" : "") + ".minisig";
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed signing is
        // noted here and the test goes on.
        EXPECT_TRUE(test_support::minisign_sign(keys, file, out, legacy));
        return test_support::read_bytes(out);
    }

    std::string folder_;
    test_support::MinisignKeys keys_;
    test_support::MinisignKeys other_;
    std::string package_;
};

TEST_F(MinisignTest, OnlyTheReleaseKeysSignatureOverTheseBytesPasses) {
    const std::string prehashed = sign(keys_, package_);
    const std::string legacy = sign(keys_, package_, true);
    const std::string by_other = sign(other_, package_);
    const std::string other_file = folder_ + "/other-bytes";
    test_support::write_bytes(other_file, "#!/bin/sh\necho someone else's code\n");
    const std::string empty_file = folder_ + "/empty";
    test_support::write_bytes(empty_file, "");
    const std::string empty_signed = sign(keys_, empty_file);

    std::vector<std::string> comment_changed = lines_of(prehashed);
    // Only the third line changes and both signature lines stay. The signature over the file still
    // fits, so the failure has to come from the check of the comment.
    comment_changed[2] = "trusted comment: timestamp:0\tfile:TarnelUpdate.exe";
    std::vector<std::string> algorithm_changed = lines_of(prehashed);
    // The two algorithm bytes are replaced while key id and signature stay, so the refusal can
    // rest on nothing but the algorithm.
    algorithm_changed[1] = base64_encode("Xx" + base64_decode(algorithm_changed[1]).substr(2));
    std::vector<std::string> three_lines = lines_of(prehashed);
    // Drops the fourth line, the signature that covers the trusted comment.
    three_lines.pop_back();

    struct Case {
        const char* name;
        std::string file;
        std::string signature;
        std::string key;
        SignatureCheck expected;
    };
    // The results are told apart by how far a check gets. The other key's signature stops at the
    // id with OtherKey; given this key's id it reaches the signature itself and fails there as
    // BadSignature. An empty or blank key is NoKey, while text that cannot be a key is BadKey.
    const Case cases[] = {
        {"prehashed form", package_, prehashed, keys_.public_key, SignatureCheck::Good},
        {"legacy form", package_, legacy, keys_.public_key, SignatureCheck::Good},
        {"an empty file", empty_file, empty_signed, keys_.public_key, SignatureCheck::Good},
        {"whole key file as the key", package_, prehashed,
         test_support::read_bytes(keys_.public_file), SignatureCheck::Good},
        {"signature with Windows line ends", package_,
         [&] {
             // Built from the split lines, so each gets exactly one \r\n.
             std::string crlf;
             for (const auto& l : lines_of(prehashed))
                 crlf += l + "\r\n";
             return crlf;
         }(),
         keys_.public_key, SignatureCheck::Good},
        {"other bytes, prehashed", other_file, prehashed, keys_.public_key,
         SignatureCheck::BadSignature},
        {"other bytes, legacy", other_file, legacy, keys_.public_key, SignatureCheck::BadSignature},
        {"key id mismatch", package_, by_other, keys_.public_key, SignatureCheck::OtherKey},
        {"another key under this key's id", package_, with_key_id_of(by_other, keys_.public_key),
         keys_.public_key, SignatureCheck::BadSignature},
        {"trusted comment changed", package_, join(comment_changed), keys_.public_key,
         SignatureCheck::BadTrustedComment},
        {"missing signature", package_, "", keys_.public_key, SignatureCheck::Malformed},
        {"not a signature", package_, "<html>404</html>\n", keys_.public_key,
         SignatureCheck::Malformed},
        {"three lines", package_, join(three_lines), keys_.public_key, SignatureCheck::Malformed},
        {"unknown algorithm", package_, join(algorithm_changed), keys_.public_key,
         SignatureCheck::Malformed},
        {"broken base64", package_, "untrusted comment: x\n!!!!\ntrusted comment: y\n!!!!\n",
         keys_.public_key, SignatureCheck::Malformed},
        {"no key configured", package_, prehashed, "", SignatureCheck::NoKey},
        {"blank key", package_, prehashed, "  \n", SignatureCheck::NoKey},
        {"key that is not one", package_, prehashed, "RWQ-not-a-key", SignatureCheck::BadKey},
        {"a signature given as the key", package_, prehashed, lines_of(prehashed)[1],
         SignatureCheck::BadKey},
        {"file gone", folder_ + "/missing", prehashed, keys_.public_key,
         SignatureCheck::Unreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::verify_minisign(c.file, c.signature, c.key), c.expected) << c.name;
    }
}

TEST_F(MinisignTest, ParsedFieldsMatchTheKeyThatSigned) {
    auto key = platform::parse_minisign_public_key(keys_.public_key);
    auto sig = platform::parse_minisign_signature(sign(keys_, package_));
    auto legacy = platform::parse_minisign_signature(sign(keys_, package_, true));
    // All three are dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(key && sig && legacy);
    EXPECT_EQ(sig->key_id, key->key_id);
    EXPECT_TRUE(sig->prehashed);
    EXPECT_FALSE(legacy->prehashed);
    // The package was signed by its full path, yet the comment must name it without its folder: a
    // path after "file:" would not match this text.
    EXPECT_NE(sig->trusted_comment.find("file:TarnelUpdate.exe"), std::string::npos);
    auto other = platform::parse_minisign_public_key(other_.public_key);
    ASSERT_TRUE(other);
    // The ids of the two pairs must differ, or the OtherKey case above would prove nothing.
    EXPECT_NE(other->key_id, key->key_id);
}

}  // namespace
