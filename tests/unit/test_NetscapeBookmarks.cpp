// The Netscape bookmark file: what another browser's export gives, what a
// hostile one gives, and the export read back by the import.
#include "platform/services/NetscapeBookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CURLRecords.h"
#include "platform/core/Text.h"
#include "records/BrowserImporter.h"

using platform::ImportedRecord;
using Records = std::vector<ImportedRecord>;

namespace {

// As another browser exports it: folders, separators, attributes, entities.
constexpr const char* kExported = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file. -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000000">工作</H3>
    <DL><p>
        <DT><A HREF="https://wiki.test/?a=1&amp;b=2" ADD_DATE="1700000001" ICON="data:image/png;base64,AAAA">Wiki &amp; more</A>
        <HR>
        <DT><A HREF="https://docs.test/">  文档  </A>
    </DL><p>
    <DT><A HREF="http://news.test/">News</A>
</DL>
)";

TEST(NetscapeBookmarks, AnExportGivesEveryLinkInItsOrderFoldersFlattened) {
    const auto read = platform::parse_netscape_bookmarks(kExported);
    ASSERT_TRUE(read);
    // The folder's title and the separator give no record, &amp; is decoded in titles and
    // addresses alike, and spaces around a title are cut. The last field stays 0 even for the link
    // that carries an ADD_DATE.
    EXPECT_EQ(*read, (Records{{"Wiki & more", "https://wiki.test/?a=1&b=2", 0},
                              {"文档", "https://docs.test/", 0},
                              {"News", "http://news.test/", 0}}));
}

TEST(NetscapeBookmarks, AHostileFileGivesItsLinksAsTextAndTheImportKeepsOnlyWebOnes) {
    const std::string hostile =
        "<DL><p><script>document.location='http://evil.test/'</script>"
        "<DT><A HREF=\"javascript:alert(1)\">Script</A>"
        "<DT><A HREF=\"data:text/html,<script>alert(1)</script>\">Data</A>"
        "<DT><A HREF=\"http://ok.test/\" onclick=\"alert(1)\"><b>Bold</b> <img src=x "
        "onerror=y>ok</A>"
        "<DT><A HREF=\"http://unclosed.test/\">Unclosed"
        "</DL>";
    const auto read = platform::parse_netscape_bookmarks(hostile);
    ASSERT_TRUE(read);
    // The script gives no link, while the anchor that is never closed does, which makes four. The
    // check must come before the index below.
    ASSERT_EQ(read->size(), 4u);
    // Tags inside a link are dropped and their text is kept, so the bold word, the space and the
    // "ok" after the image form one title.
    EXPECT_EQ((*read)[2], (ImportedRecord{"Bold ok", "http://ok.test/", 0}));
    std::vector<std::string> kept;
    for (const ImportedRecord& r : *read) {
        // The parser hands over javascript: and data: addresses like others; this filter is what
        // keeps them out of the import.
        if (IsImportableAddress(r.url)) {
            kept.push_back(r.url);
        }
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"http://ok.test/", "http://unclosed.test/"}));

    // Each of these must give no result at all, not an empty list. The junk starts with a null, so
    // its length is passed along, and the last text is four bytes over the bound.
    struct Case {
        const char* what;
        std::string html;
    } refused[] = {
        {"empty", ""},
        {"no bookmark list", "<html><body><a href='http://x.test/'>x</a></body></html>"},
        {"junk", std::string("\x00\xff\xfe garbage", 12)},
        {"larger than the bound", "<DL>" + std::string(platform::kMaxBookmarkFileBytes, 'x')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(platform::parse_netscape_bookmarks(c.html));
    }
    // Nested past any sense: read as far as the parser goes, never a crash.
    std::string deep;
    // 100000 open lists without a single end. The result is not compared, since how deep the
    // parser reads is left open.
    for (int i = 0; i < 100000; ++i) {
        deep += "<DL><DT>";
    }
    deep += "<A HREF=\"http://deep.test/\">Deep</A>";
    EXPECT_NO_FATAL_FAILURE(platform::parse_netscape_bookmarks(deep));
}

TEST(NetscapeBookmarks, TheExportReadsBackAsTheBookmarksWere) {
    CURLRecords records;
    records.m_arrBookmarks = {CURLItem("a<b> & \"c\"", "http://x.test/?q=1&r=<2>"),
                              CURLItem("中文 名称", "https://中文.test/路径"),
                              CURLItem("Plain", "ftp://files.test/")};
    const auto read = platform::parse_netscape_bookmarks(BookmarkFileText(records));
    ASSERT_TRUE(read);
    // The expected records are built from the bookmarks themselves, so markup characters, Chinese
    // text and the ftp address must all come back unchanged, in the same order.
    Records expected;
    for (const CURLItem& item : records.m_arrBookmarks) {
        expected.push_back(ImportedRecord{item.m_strTitle, item.m_strURL, 0});
    }
    EXPECT_EQ(*read, expected);
}

}  // namespace
