// The conversion of filter lists in the common syntax into the engine's
// content-blocker rules.
#include "platform/core/FilterListConverter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::ConvertedFilterList;
using platform::FilterListConverter;
using platform::FilterSkip;

namespace {

// Hands filter text to the converter and checks the ConvertedFilterList that comes back: its JSON,
// its counts of kept and skipped filters and of rules, its counters by reason and its refused
// flag. The JSON is searched as text and not parsed, so a fragment matches only if key order and
// spacing agree too. A table first tries single filters, each expected to yield a fragment or a
// skip reason. Whole lists then check what one filter alone cannot show: the order of the rules,
// the mix of kept and skipped lines, and the limits on size and bytes.
ConvertedFilterList convert(const std::string& text) {
    return FilterListConverter::convert(text);
}

TEST(FilterListConverter, EachFilterBecomesTheRuleItMeansOrIsSkippedForItsReason) {
    // A row either sets skipped, and then holds and lacks are null and not read, or leaves it
    // empty and names a fragment in holds. The fragments are raw strings and show the JSON as
    // written: the two backslashes in `\\.` are JSON's spelling of the single one the regular
    // expression has.
    struct Case {
        const char* filter;
        // Text the rules must hold, and text they must not; or a reason.
        const char* holds;
        // Catches a rule that covers too much. `/ad.$~script,~image` must not contain "script"
        // anywhere, because excluded types are left out of a list of the remaining ones.
        const char* lacks;
        std::optional<FilterSkip> skipped;
    } cases[] = {
        // A host and its subdomains, up to a separator; frames get a rule too.
        {"||ads.example.com^", R"("url-filter":"^[^:]+://+([^:/]+\\.)?ads\\.example\\.com[/:]")",
         nullptr, std::nullopt},
        {"||ads.example.com^", R"("resource-type":["document"],"load-context":["child-frame"])",
         nullptr, std::nullopt},
        // A path with wildcards and a separator or the end of the address.
        {"/banner/*/img^", R"("url-filter":"/banner/.*/img([^-.%0-9A-Z_a-z].*)?$")", nullptr,
         std::nullopt},
        {"|https://x.com/ad|", R"("url-filter":"^https://x\\.com/ad$")", nullptr, std::nullopt},
        // Characters the engine reads as operators are escaped.
        {"-ad|x+(1)", R"j("url-filter":"-ad\\|x\\+\\(1\\)")j", nullptr, std::nullopt},
        // Types, parties, domains and case.
        {"/ads.js$script,third-party", R"("resource-type":["script"],"load-type":["third-party"])",
         "child-frame", std::nullopt},
        {"/px.gif$image,~third-party", R"("load-type":["first-party"])", nullptr, std::nullopt},
        {"/ad.$~script,~image", R"("resource-type":["style-sheet","font",)", R"("script")",
         std::nullopt},
        {"/a.js$script,domain=a.com|b.com", R"("if-domain":["*a.com","*b.com"])", nullptr,
         std::nullopt},
        {"/a.js$script,domain=~a.com", R"("unless-domain":["*a.com"])", nullptr, std::nullopt},
        {"/Ad.js$match-case", R"("url-filter-is-case-sensitive":true)", nullptr, std::nullopt},
        {"/xhr/api$xmlhttprequest", R"("resource-type":["raw","fetch"])", nullptr, std::nullopt},
        {"$script,domain=q.com", R"("url-filter":".*","resource-type":["script"])", nullptr,
         std::nullopt},
        // Exceptions lift the rules before them.
        {"@@||cdn.example.com/ok.js", R"("type":"ignore-previous-rules")", nullptr, std::nullopt},
        // Element hiding for some sites.
        {"a.com##.ad-box",
         R"({"trigger":{"url-filter":".*","if-domain":["*a.com"]},"action":{"type":"css-display-none","selector":".ad-box"}})",
         nullptr, std::nullopt},
        {"a.com,b.org##div[id=\"x\"]", R"("if-domain":["*a.com","*b.org"])", "unless-domain",
         std::nullopt},
        {"a.com##div[id=\"x\"]", R"("selector":"div[id=\"x\"]")", nullptr, std::nullopt},
        // Hiding on every site, or every site but some, and exceptions to it.
        {"##.ad-box", nullptr, nullptr, FilterSkip::GenericHiding},
        {"~a.com##.x", nullptr, nullptr, FilterSkip::GenericHiding},
        {"~a.com,~b.com##.x", nullptr, nullptr, FilterSkip::GenericHiding},
        {"a.com#@#.ad", nullptr, nullptr, FilterSkip::HidingException},
        {"#@#.ad", nullptr, nullptr, FilterSkip::HidingException},
        // What the engine cannot express. A pattern between slashes is a
        // regular expression, also where it looks like a path.
        {"/ad[0-9]{2}\\.js/", nullptr, nullptr, FilterSkip::RegularExpression},
        {"/ad|x/$script", nullptr, nullptr, FilterSkip::RegularExpression},
        {"/ads/", nullptr, nullptr, FilterSkip::RegularExpression},
        {"||x.com^$redirect=noop.js", nullptr, nullptr, FilterSkip::Option},
        {"||x.com^$csp=script-src 'none'", nullptr, nullptr, FilterSkip::Option},
        {"||x.com^$removeparam=utm", nullptr, nullptr, FilterSkip::Option},
        {"||x.com^$document", nullptr, nullptr, FilterSkip::Option},
        {"||x.com^$", nullptr, nullptr, FilterSkip::Option},
        {"x.com##div:has-text(Ad)", nullptr, nullptr, FilterSkip::ProceduralHiding},
        {"x.com##+js(abort-on-property-read, x)", nullptr, nullptr, FilterSkip::ProceduralHiding},
        {"x.com#?#div:-abp-has(.ad)", nullptr, nullptr, FilterSkip::ProceduralHiding},
        {"x.com#$#.ad { display: none }", nullptr, nullptr, FilterSkip::ProceduralHiding},
        {"a.com,~b.a.com##.ad", nullptr, nullptr, FilterSkip::Domains},
        {"google.*##.ad", nullptr, nullptr, FilterSkip::Domains},
        {"/a.js$domain=a.com|~b.a.com", nullptr, nullptr, FilterSkip::Domains},
        {"Bücher.de##.ad", nullptr, nullptr, FilterSkip::Domains},
        {"/广告", nullptr, nullptr, FilterSkip::NotAscii},
        {"ad", nullptr, nullptr, FilterSkip::TooGeneral},
        {"*", nullptr, nullptr, FilterSkip::TooGeneral},
        {"||", nullptr, nullptr, FilterSkip::TooGeneral},
    };
    // Every filter is converted as a list of its own, so the counts can be exact: one kept or one
    // skipped.
    for (const Case& c : cases) {
        const ConvertedFilterList out = convert(c.filter);
        if (c.skipped) {
            EXPECT_EQ(out.kept, 0u) << c.filter;
            EXPECT_EQ(out.skipped, 1u) << c.filter;
            // The reason's enum value is its index in skipped_by, so a new FilterSkip needs its
            // counter there. The total alone would also be 1 for a filter skipped for the wrong
            // reason.
            EXPECT_EQ(out.skipped_by[static_cast<std::size_t>(*c.skipped)], 1u) << c.filter;
            // With no rule to write, the JSON is still an array and not an empty string.
            EXPECT_EQ(out.json, "[]") << c.filter;
            continue;
        }
        // Counts filters, not rules: `||ads.example.com^` is one kept filter although it also gets
        // a rule for frames. The number of rules is therefore not checked in this table.
        EXPECT_EQ(out.kept, 1u) << c.filter;
        EXPECT_EQ(out.skipped, 0u) << c.filter << " " << out.json;
        if (c.holds) {
            // A match proves only that the fragment is there, not that the rest of the JSON is
            // right, so a failure prints all of it.
            EXPECT_NE(out.json.find(c.holds), std::string::npos) << c.filter << "\n" << out.json;
        }
        if (c.lacks) {
            EXPECT_EQ(out.json.find(c.lacks), std::string::npos) << c.filter << "\n" << out.json;
        }
    }
}

// The header, the comment, the empty line and the line of blanks count neither as kept nor as
// skipped, which leaves `/ads/banner.` alone. Line ends are mixed, CR LF and a bare LF, and a CR
// left over on an empty line must not turn it into a filter.
TEST(FilterListConverter, CommentsAndTheHeaderAreNoFilters) {
    const ConvertedFilterList out =
        convert("[Adblock Plus 2.0]\r\n! Title: EasyList\r\n\r\n   \n/ads/banner.\r\n");
    EXPECT_EQ(out.kept, 1u);
    EXPECT_EQ(out.skipped, 0u);
    EXPECT_EQ(out.rules, 1u);
}

// The input stands in the wrong order on purpose: exception, important rule, hiding, plain rule.
// The engine's ignore-previous-rules reaches only rules before it, so an exception written first
// would lift nothing, and an important rule written before the exception would be lifted with the
// others.
TEST(FilterListConverter, ExceptionsComeAfterTheRulesTheyLiftAndImportantRulesAfterThem) {
    const ConvertedFilterList out =
        convert("@@/ads/ok.js\n/ads/*$important,script\na.com##.ad\n/ads/*\n");
    // Both network filters end up with the pattern `/ads/`, so the type list has to tell them
    // apart: the one without options starts its list with "image", the important one names
    // "script" alone.
    const auto block = out.json.find(R"("url-filter":"/ads/","resource-type":["image")");
    const auto hide = out.json.find("css-display-none");
    const auto lift = out.json.find("ignore-previous-rules");
    const auto important = out.json.find(R"("url-filter":"/ads/","resource-type":["script"])");
    // Checking the two ends is enough. npos is the largest value, so a missing exception fails
    // lift < important, and missing hiding fails hide < lift.
    ASSERT_NE(block, std::string::npos) << out.json;
    ASSERT_NE(important, std::string::npos) << out.json;
    EXPECT_LT(block, hide);
    EXPECT_LT(hide, lift);
    EXPECT_LT(lift, important);
}

TEST(FilterListConverter, OnlyHidingForNamedSitesIsKeptBesideTheNetworkRules) {
    struct Case {
        const char* list;
        std::size_t kept;
        std::size_t generic;
        std::size_t exceptions;
        std::size_t rules;
    } cases[] = {
        // A generic rule and its exceptions all go; the site's rule stays.
        {"##.ad\na.com#@#.ad\nb.com##.ad\n", 1, 1, 1, 1},
        {"##.ad\n#@#.ad\n", 0, 1, 1, 0},
        // The network rules of a list are kept whatever its hiding.
        {"/ads/*\n##.banner\n~a.com##.x\nx.com##.ad\n", 2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        const ConvertedFilterList out = convert(c.list);
        EXPECT_EQ(out.kept, c.kept) << c.list;
        EXPECT_EQ(out.skipped_by[static_cast<std::size_t>(FilterSkip::GenericHiding)], c.generic)
            << c.list;
        EXPECT_EQ(out.skipped_by[static_cast<std::size_t>(FilterSkip::HidingException)],
                  c.exceptions)
            << c.list;
        EXPECT_EQ(out.rules, c.rules) << c.list << "\n" << out.json;
        // `~a.com##.x` hides everywhere but on one site and counts as generic, so no trace of it
        // may show up as an unless-domain condition.
        EXPECT_EQ(out.json.find("unless-domain"), std::string::npos) << c.list << "\n" << out.json;
    }
}

TEST(FilterListConverter, ADamagedOrHugeListIsRefusedWholeAndNothingCrashes) {
    std::string binary = "/ads/*\n";
    // Added as a char, because a NUL inside the literal would end the string there and the
    // converter would see only the first line.
    binary += '\0';
    binary += "\xff\xfe junk";
    // The first line alone is a filter that would be kept, so the empty array shows that the whole
    // list is dropped and not just the damaged part.
    EXPECT_TRUE(convert(binary).refused);
    EXPECT_EQ(convert(binary).json, "[]");

    std::string huge(FilterListConverter::kMaxListBytes + 1, 'a');
    EXPECT_TRUE(convert(huge).refused);

    // A long line is skipped, the lines around it kept.
    const std::string long_line(FilterListConverter::kMaxLineBytes + 1, 'x');
    // The long line is one byte over its limit and stands between two short ones, so both going on
    // after it and keeping what came before are checked.
    const ConvertedFilterList out = convert("/ads/one\n" + long_line + "\n/ads/two\n");
    EXPECT_FALSE(out.refused);
    EXPECT_EQ(out.kept, 2u);
    EXPECT_EQ(out.skipped_by[static_cast<std::size_t>(FilterSkip::TooLong)], 1u);

    // Bytes that are no UTF-8 never reach the JSON, which must parse.
    const ConvertedFilterList bad = convert("##.a\xc3\n/ads/\xff\xfe*\n");
    // Unlike the NUL above, these bytes cost only the filter they stand in: both lines are counted
    // as skipped. \xc3 is a lead byte with nothing following it, and \xff and \xfe occur nowhere
    // in UTF-8.
    EXPECT_EQ(bad.kept, 0u);
    EXPECT_EQ(bad.skipped, 2u);
}

}  // namespace
