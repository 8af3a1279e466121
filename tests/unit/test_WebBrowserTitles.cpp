// The title of a document that has none of its own (a PDF, a picture, a
// text file): the name of its file, as the address gives it.
#include <gtest/gtest.h>

#include "platform/engine/WebBrowser.h"

namespace {

using platform::WebBrowser;

TEST(WebBrowserTitles, AnUntitledDocumentIsNamedAfterItsFile) {
    struct Case {
        const char* address;
        const char* title;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8000/files/report.pdf", "report.pdf"},
        {"https://example.com/a/b/photo.jpg?size=large#top", "photo.jpg"},
        {"file:///home/user/notes.txt", "notes.txt"},
        {"ftp://example.com/pub/readme", "readme"},
        // Escapes are decoded; what does not decode to text stays escaped.
        {"http://example.com/%E8%AF%B4%E6%98%8E.txt", "说明.txt"},
        {"http://example.com/my%20file.pdf", "my file.pdf"},
        {"http://example.com/%FF%FE.bin", "%FF%FE.bin"},
        // Control characters are no title's.
        {"http://example.com/a%0Ab%09c.txt", "a b c.txt"},
        // No file: the tab keeps what it shows.
        {"http://example.com/", ""},
        {"http://example.com", ""},
        {"http://example.com/folder/", ""},
        {"about:blank", ""},
        {"data:text/plain,hello", ""},
        {"javascript:void(0)", ""},
        {"", ""},
        {"not an address", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebBrowser::title_from_address(c.address), c.title) << c.address;
    }
}

}  // namespace
