/*
 * Checks the text helpers: UTF-8 validation and repair, ASCII-only case folding and search, number
 * conversion, UTF-16LE conversion, and trimming and affix tests. Most inputs sit on a boundary,
 * such as the last code point, INT_MAX + 1 or half a surrogate pair. The UTF-8 tests share one
 * rule: an invalid byte counts as one character and is replaced by one U+FFFD, which keeps
 * validity, length, truncation and repair consistent with each other. The helpers are called
 * directly with literal strings, and no state passes from one test to another.
 */
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

using namespace platform;
using namespace std::string_literals;

namespace {

// U+FFFD in UTF-8. It is three bytes but one code point, so putting it in place of a bad byte
// leaves the character count unchanged.
const std::string kReplacement = "\xEF\xBF\xBD";

// `length` counts characters, with each invalid byte as one, so it holds for both `bytes` and
// `sanitized`.
struct Utf8Case {
    std::string bytes;
    bool valid;
    std::size_t length;
    std::string sanitized;
};

}  // namespace

// A broken sequence is replaced byte by byte, not as a unit. E7 BD followed by "a" lacks its third
// byte, so it gives two replacements and then the "a": length 3.
TEST(TextUtf8, ValidityLengthAndSanitizingAgree) {
    const Utf8Case cases[] = {
        {"", true, 0, ""},
        {"abc", true, 3, "abc"},
        {"网址", true, 2, "网址"},
        {"\xF0\x9F\x98\x80", true, 1, "\xF0\x9F\x98\x80"},  // U+1F600
        {"\xF4\x8F\xBF\xBF", true, 1, "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last one
        {"a\0b"s, true, 3, "a\0b"s},
        // Overlong forms of '/' and NUL.
        {"\xC0\xAF", false, 2, kReplacement + kReplacement},
        {"\xE0\x80\xAF", false, 3, kReplacement + kReplacement + kReplacement},
        // A UTF-16 surrogate written as UTF-8.
        {"\xED\xA0\x80", false, 3, kReplacement + kReplacement + kReplacement},
        // Past U+10FFFF.
        {"\xF4\x90\x80\x80", false, 4, kReplacement + kReplacement + kReplacement + kReplacement},
        // A character cut short, then a good one.
        {"\xE7\xBD"
         "a",
         false, 3, kReplacement + kReplacement + "a"},
        {"\x80", false, 1, kReplacement},
        {"x\xFF\xFEy", false, 4, "x" + kReplacement + kReplacement + "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8_valid(c.bytes), c.valid);
        EXPECT_EQ(utf8_length(c.bytes), c.length);
        EXPECT_EQ(utf8_sanitize(c.bytes), c.sanitized);
    }
}

TEST(TextUtf8, RandomBytesSanitizeToValidTextOfTheSameLength) {
    // The fixed seed makes each run use the same 500 strings, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes) {
            // Half of the draws are forced into 0x80 to 0xFF. Purely uniform bytes would contain
            // fewer lead and continuation bytes next to each other, and so fewer multi-byte
            // sequences, whole or broken.
            c = static_cast<char>(rng() % 2 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        }
        const std::string clean = utf8_sanitize(bytes);
        ASSERT_TRUE(utf8_valid(clean)) << testing::PrintToString(bytes);
        ASSERT_EQ(utf8_length(clean), utf8_length(bytes)) << testing::PrintToString(bytes);
        // Tries each cut from nothing to the full length. On valid text, every cut must stay valid
        // and hold exactly n characters.
        for (std::size_t n = 0; n <= utf8_length(clean); ++n) {
            const std::string cut = utf8_truncate(clean, n);
            ASSERT_TRUE(utf8_valid(cut));
            ASSERT_EQ(utf8_length(cut), n);
        }
    }
}

TEST(TextUtf8, TruncateCountsCodePointsAndNeverSplitsOne) {
    EXPECT_EQ(utf8_truncate("中文网址", 0), "");
    EXPECT_EQ(utf8_truncate("中文网址", 2), "中文");
    EXPECT_EQ(utf8_truncate("中文网址", 4), "中文网址");
    EXPECT_EQ(utf8_truncate("中文网址", 100), "中文网址");
    // The literal is split before "b" because a hex escape takes in all hex digits that follow;
    // "\x80b" would be read as one escape. The limit of 2 keeps the "a" and all four bytes of the
    // emoji.
    EXPECT_EQ(utf8_truncate("a\xF0\x9F\x98\x80"
                            "b",
                            2),
              "a\xF0\x9F\x98\x80");
    // An invalid byte is one character of its own.
    EXPECT_EQ(utf8_truncate("\xFF中", 1), "\xFF");
}

TEST(TextAscii, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("URLS Count-9 网址 ÀÉ"), "urls count-9 网址 ÀÉ");
    // The single-character overload. '@' and '[' are the neighbours of 'A' and 'Z', so they catch
    // a range that is off by one at either end.
    EXPECT_EQ(ascii_lower('Z'), 'z');
    EXPECT_EQ(ascii_lower('['), '[');
    EXPECT_EQ(ascii_lower('@'), '@');
    // '`' and '{' lie just outside 'a' … 'z'.
    EXPECT_EQ(ascii_upper("urls count-9 `{ 网址 àé"), "URLS COUNT-9 `{ 网址 àé");

    EXPECT_TRUE(iequals_ascii("HKEY_Current_User", "hkey_current_user"));
    EXPECT_TRUE(iequals_ascii("", ""));
    EXPECT_FALSE(iequals_ascii("abc", "abcd"));
    // Only ASCII folds: 'À' and 'à' differ in a byte that is not a letter.
    EXPECT_FALSE(iequals_ascii("À", "à"));
    // '[' and '{' are 'Z' + 1 and 'z' + 1: a sloppy fold would equate them.
    EXPECT_FALSE(iequals_ascii("[", "{"));
}

TEST(TextAscii, FindIgnoringCase) {
    EXPECT_EQ(ifind_ascii("http://WWW.Example.com", "www.example"), 7u);
    EXPECT_EQ(ifind_ascii("abc", ""), 0u);
    EXPECT_EQ(ifind_ascii("abc", "abcd"), std::string_view::npos);
    // The attempt at offset 0 fails only on its third character, and the search must then resume
    // at 1, not after the characters already compared.
    EXPECT_EQ(ifind_ascii("aaab", "AAB"), 1u);
    EXPECT_EQ(ifind_ascii("", "a"), std::string_view::npos);
}

// The rule behind the table: skip leading blanks, accept one sign, read digits up to the first
// other character, and clamp to the int range. With no digit right after the sign the result is 0,
// so both "+-5" and "- 5" give 0.
TEST(TextNumbers, WtoiFollowsTheCRuntime) {
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  \t\r\n42", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"12abc", 12},
        {"2.5", 2},
        {"3 4", 3},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"x5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999999", INT_MIN},
        {"１２", 0},  // full-width digits are not digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wtoi(c.text), c.value) << testing::PrintToString(c.text);
    }
}

TEST(TextNumbers, FormatIntIsDecimal) {
    EXPECT_EQ(format_int(0), "0");
    EXPECT_EQ(format_int(-15), "-15");
    EXPECT_EQ(format_int(INT_MIN), "-2147483648");
    // The most negative value has no positive counterpart in its type, so formatting by negating
    // first would overflow.
    EXPECT_EQ(format_int(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(wtoi(format_int(INT_MAX)), INT_MAX);
}

TEST(TextUtf16, EncodesWithSurrogatesAndOptionalBom) {
    // U+7F51 is stored low byte first as 51 7F. The s suffix matters because the text contains NUL
    // bytes, which would end a plain literal early.
    EXPECT_EQ(to_utf16le("A网", false), "A\0\x51\x7F"s);
    EXPECT_EQ(to_utf16le("A", true),
              "\xFF\xFE"
              "A\0"s);
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high surrogate D83D, and
    // its lower ten, 0x200, give DE00.
    EXPECT_EQ(to_utf16le("\xF0\x9F\x98\x80", false), "\x3D\xD8\x00\xDE"s);
    // An invalid byte is encoded as U+FFFD, in line with utf8_sanitize.
    EXPECT_EQ(to_utf16le("\xFF", false), "\xFD\xFF"s);
    EXPECT_EQ(to_utf16le("", true), "\xFF\xFE");
}

TEST(TextUtf16, DecodingRoundTripsAndReplacesBrokenUnits) {
    // The sample mixes line ends, two-byte units, a surrogate pair and an embedded NUL, which must
    // not end the conversion.
    const std::string text = "[URLS]\r\nNO0=http://网址.cn/\xF0\x9F\x98\x80\0x"s;
    EXPECT_EQ(from_utf16le(to_utf16le(text, false)), text);

    EXPECT_EQ(from_utf16le(""), "");
    // A high surrogate without its low half, at the end and in the middle.
    EXPECT_EQ(from_utf16le("\x3D\xD8"s), kReplacement);
    // Only the lone surrogate is replaced; the unit after it is still decoded on its own, so the
    // "A" survives.
    EXPECT_EQ(from_utf16le("\x3D\xD8"
                           "A\0"s),
              kReplacement + "A");
    // A low surrogate alone, and two high ones in a row followed by a low one.
    EXPECT_EQ(from_utf16le("\x00\xDE"s), kReplacement);
    // The first D83D is followed by another high half and is replaced alone. The second must
    // remain available to pair with DE00, which gives U+1F600.
    EXPECT_EQ(from_utf16le("\x3D\xD8\x3D\xD8\x00\xDE"s), kReplacement + "\xF0\x9F\x98\x80");
    // A file cut inside a unit.
    EXPECT_EQ(from_utf16le("A\0B"s), "A" + kReplacement);
}

TEST(TextBlanks, TrimAndAffixes) {
    // Blanks are removed at the ends only; the one between "a" and "b" stays.
    EXPECT_EQ(trim_blanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim_blanks(" \t "), "");
    EXPECT_EQ(trim_blanks("网址"), "网址");
    // The six ASCII blanks, and nothing else (NUL and NBSP are text).
    EXPECT_EQ(trim_blanks(std::string("\v\f\0x\xc2\xa0", 6)), std::string("\0x\xc2\xa0", 4));
    EXPECT_TRUE(starts_with("HKEY_CURRENT_USER\\x", "HKEY_"));
    // A text shorter than the prefix is simply no match.
    EXPECT_FALSE(starts_with("HK", "HKEY"));
    EXPECT_TRUE(ends_with("a.url", ".url"));
    // Affixes are compared with case, unlike the _ascii helpers above.
    EXPECT_FALSE(ends_with("a.URL", ".url"));
}
