// The page that shows another page's source: which character set the source
// is read in, what its text then is, and that nothing of it becomes markup.
#include "platform/core/SourcePage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Encoding.h"
#include "platform/core/Text.h"
#include "resources/Texts.h"

namespace {

using platform::source_charset;
using platform::source_page_html;
using platform::source_text;

// "中文" in the national standard's encoding.
const std::string kGbChinese = "\xD6\xD0\xCE\xC4";

// The rows pin an order of precedence: a byte order mark beats the Content-Type, which beats a
// meta tag, and with none of them the answer is utf-8. Names come back in one lower-case form, and
// GBK and gb2312 both become gb18030, which covers them.
TEST(SourcePage, TheCharsetComesFromTheMarkThenTheTypeThenTheDocument) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* content_type;
        // A meta tag behind 1100 spaces is not looked at, so the search covers only the start of
        // the source. A meta naming utf-16 gives utf-8, because a tag that could be read byte by
        // byte cannot stand in two-byte text.
        const char* charset;
    } cases[] = {
        {"nothing named", "<p>x</p>", "text/html", "utf-8"},
        {"no content type", "<p>x</p>", "", "utf-8"},
        {"the server's", "<p>x</p>", "text/html; charset=GBK", "gb18030"},
        {"the server's, quoted", "<p>x</p>", "text/html; charset=\"Big5\"", "big5"},
        {"the server's over the document's", "<meta charset=big5>", "text/html;charset=utf-8",
         "utf-8"},
        {"a meta charset", "<html><head><meta charset=\"gb2312\">", "text/html", "gb18030"},
        {"a meta charset in capitals", "<HTML><META CHARSET='ISO-8859-1'>", "", "iso-8859-1"},
        {"the older meta form",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">", "",
         "shift_jis"},
        {"a meta without a charset, then one with",
         "<meta name=viewport content=\"width=device-width\"><meta charset=euc-kr>", "", "euc-kr"},
        {"a charset outside a meta tag", "<p>charset=big5</p>", "", "utf-8"},
        {"a meta past the start", std::string(1100, ' ') + "<meta charset=big5>", "", "utf-8"},
        {"a document naming two-byte units", "<meta charset=utf-16>", "", "utf-8"},
        {"a mark of UTF-8", "\xEF\xBB\xBF<meta charset=big5>", "text/html; charset=gbk", "utf-8"},
        {"a mark of UTF-16LE", "\xFF\xFE<\0p\0", "text/html; charset=gbk", "utf-16le"},
        {"a mark of UTF-16BE", "\xFE\xFF\0<\0p", "", "utf-16be"},
        {"utf8 as some servers write it", "x", "text/html; charset=utf8", "utf-8"},
        {"an unfinished charset=", "x", "text/html; charset=", "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(source_charset(c.bytes, c.content_type), c.charset);
    }
}

// The charset is handed in directly here, so decoding is checked apart from the choice of charset.
// A mark is dropped from the text, and a byte that cannot be read becomes U+FFFD (EF BF BD) while
// the characters after it survive.
TEST(SourcePage, TheTextIsTheSourceReadInItsCharset) {
    struct Case {
        const char* what;
        // The UTF-16 rows give their length of 6, since a std::string made from a bare literal
        // would end at the first zero byte.
        std::string bytes;
        const char* charset;
        std::string text;
    } cases[] = {
        {"UTF-8", "<b>中文</b>", "utf-8", "<b>中文</b>"},
        {"UTF-8 after its mark", "\xEF\xBB\xBFok", "utf-8", "ok"},
        {"a bad byte in UTF-8", "a\xFFz", "utf-8", "a\xEF\xBF\xBDz"},
        {"GB18030", "<p>" + kGbChinese + "</p>", "gb18030", "<p>中文</p>"},
        {"a bad byte in GB18030 is passed over", "a\xFF" + kGbChinese, "gb18030",
         "a\xEF\xBF\xBD中文"},
        {"a cut character at the end", "a\xD6", "gb18030", "a\xEF\xBF\xBD"},
        {"UTF-16LE after its mark", std::string("\xFF\xFEo\0k\0", 6), "utf-16le", "ok"},
        {"UTF-16BE after its mark", std::string("\xFE\xFF\0o\0k", 6), "utf-16be", "ok"},
        {"Latin-1", "caf\xE9", "iso-8859-1", "café"},
        {"a set nobody knows, read as UTF-8", "a\xFFz", "x-no-such-set", "a\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = source_text(c.bytes, c.charset);
        EXPECT_EQ(text, c.text);
        // This must hold for broken input too, because the page that carries the text declares
        // itself UTF-8.
        EXPECT_TRUE(platform::utf8_valid(text));
    }
}

// The source's own markup, a closing tag of the page around it included,
// comes out as text: between the page's one <pre> and its end there is no
// "<" at all.
TEST(SourcePage, NothingOfTheSourceBecomesMarkup) {
    // The source holds "</pre><pre>" of its own, so an unescaped copy would give the page a second
    // <pre> and a second end.
    const std::string source =
        "<html><title>t</title><script>alert(1)</script></pre><pre>&amp; \"q\"</body>";
    const std::string page =
        source_page_html(source, "text/html", "http://127.0.0.1/a?<b>&c=\"d\"");
    ASSERT_EQ(page.find("<pre>"), page.rfind("<pre>"));
    // Skips the five characters of "<pre>", so that the slice taken below starts at the source's
    // first character.
    const std::size_t start = page.find("<pre>") + 5;
    const std::size_t end = page.find("</pre>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(page.find("</pre>", end + 1), std::string::npos);
    const std::string shown = page.substr(start, end - start);
    // Equality with the escaped source also shows that nothing was dropped or added on the way.
    EXPECT_EQ(shown, platform::escape_html(source));
    EXPECT_EQ(shown.find('<'), std::string::npos);
    // The address reaches the title, so it has to be escaped as well: "<b>&c" must arrive there as
    // "&lt;b&gt;&amp;c".
    EXPECT_NE(page.find(std::string("<title>") + resources::text::kSourcePageTitle +
                        "http://127.0.0.1/a?&lt;b&gt;&amp;c=&quot;d&quot;</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// Joins the two steps: gb2312 in the Content-Type selects gb18030, the four bytes D6 D0 CE C4
// decode to two characters, and these are written as UTF-8 between escaped tags.
TEST(SourcePage, AGbkPageIsShownInUtf8) {
    const std::string page =
        source_page_html("<p>" + kGbChinese + "</p>", "text/html; charset=gb2312", "http://x/");
    EXPECT_NE(page.find("&lt;p&gt;中文&lt;/p&gt;"), std::string::npos);
    EXPECT_TRUE(platform::utf8_valid(page));
}

TEST(SourcePage, ASourceTooLongIsCutWithALineSayingSo) {
    // A source of exactly kMaxSourceBytes is still whole; the three bytes added further down are
    // what takes it over the limit.
    const std::string whole(platform::kMaxSourceBytes, 'a');
    const std::string page_whole = source_page_html(whole, "", "http://x/");
    EXPECT_EQ(page_whole.find(resources::text::kSourceCut), std::string::npos);
    const std::string page_cut = source_page_html(whole + "bbb", "", "http://x/");
    EXPECT_NE(page_cut.find(resources::text::kSourceCut), std::string::npos);
    const std::size_t start = page_cut.find("<pre>") + 5;
    const std::string shown = page_cut.substr(start, page_cut.find("</pre>") - start);
    // The letter a needs no escaping, so the shown text can be compared with the source byte for
    // byte. It also proves that the line about the cut stands outside this <pre>.
    EXPECT_EQ(shown, whole);
}

}  // namespace
