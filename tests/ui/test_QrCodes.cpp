// QR codes in the running frame: a code in a page's picture read and its
// address opened, and the page's own address shown as a code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FrameCommands.h"
#include "platform/core/QrCodes.h"
#include "platform/window/QrCodeDialog.h"
#include "resources/Texts.h"
#include "tests/support/FrameTest.h"

namespace {

// The code as an SVG picture, `scale` pixels a module, with its quiet zone.
std::string svg_of(const platform::QrCode& code, int scale) {
    // Four modules of margin on each side make the 8: a code of 21 modules at scale 4 gives (21 +
    // 8) * 4 = 116 pixels.
    const int side = (code.size + 8) * scale;
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(side) +
                      "' height='" + std::to_string(side) + "'><rect width='100%' height='100%' " +
                      "fill='white'/>";
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            // Dark modules alone are drawn, in SVG's default black; the white rectangle beneath
            // supplies the light ones and the margin. At scale 4 module (0, 0) lands at 16,16.
            if (code.at(x, y)) {
                svg += "<rect x='" + std::to_string((x + 4) * scale) + "' y='" +
                       std::to_string((y + 4) * scale) + "' width='" + std::to_string(scale) +
                       "' height='" + std::to_string(scale) + "'/>";
            }
        }
    }
    return svg + "</svg>";
}

// Each test sets "/a" itself before it opens the frame, because the start address points there.
class QrCodeTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        server_.set_html("/target", test_support::page("Target"));
        theApp.m_strStartURL = server_.url("/a");
    }
    void TearDown() override {
        // The responders outlive a test unless replaced, and the tests' lambdas hold references to
        // local variables, so both are emptied here.
        platform::set_qr_responder({});
        platform::set_qr_code_viewer({});
        FrameTest::TearDown();
    }
    void serve_code(const std::string& path, const std::string& text) {
        auto code = platform::encode_qr(text);
        ASSERT_TRUE(code);
        test_support::HttpReply reply;
        // An img element shows an SVG only when it is served under this type.
        reply.headers = {{"Content-Type", "image/svg+xml"}};
        reply.body = svg_of(*code, 4);
        server_.set(path, reply);
    }
    // The point of the page's picture `id`, in the page's pixels.
    platform::Point middle_of(const std::string& id) {
        // The script can hand back text, so both numbers travel as one "x,y" string. The rectangle
        // is measured from the visible area's corner, not the document's.
        const std::string xy =
            script("(function(){var r=document.getElementById('" + id +
                   "').getBoundingClientRect(); return Math.round(r.left+r.width/2)+','+"
                   "Math.round(r.top+r.height/2);})()");
        platform::Point p{};
        // If the text does not parse, the point stays at 0,0.
        std::sscanf(xy.c_str(), "%d,%d", &p.x, &p.y);
        return p;
    }
};

TEST_F(QrCodeTest, TheCodeInAPicturePointedAtOpensItsAddress) {
    serve_code("/qr.svg", server_.url("/target"));
    serve_code("/other.svg", "not this one");
    // The other code stands first in the page, so a reader that took the first code found, instead
    // of the one under the point, would report the wrong text.
    server_.set_html("/a", test_support::page("A",
                                              "<img id=other src=/other.svg>"
                                              "<img id=qr src=/qr.svg style='margin-left:40px'>"));
    ASSERT_NO_FATAL_FAILURE(open_frame("A"));
    // The page's title can come before its pictures do. Until both have loaded their sizes are not
    // settled, and middle_of would measure the wrong place.
    ASSERT_TRUE(platform::run_until(
        [&] {
            return script(
                       "document.getElementById('qr').complete && "
                       "document.getElementById('other').complete") == "true";
        },
        test_support::kPageWait));
    std::vector<std::string> asked;
    // Answers in place of a person and records the text it was asked about, which lets the test
    // see both what was read and how often.
    platform::set_qr_responder([&](const std::string& text) {
        asked.push_back(text);
        return platform::QrAnswer::Open;
    });
    view()->on_context_command(ID_READ_QR_CODE, middle_of("qr"), true);
    ASSERT_TRUE(platform::run_until([&] { return !asked.empty(); }, test_support::kPageWait));
    EXPECT_EQ(asked, std::vector<std::string>{server_.url("/target")});
    EXPECT_TRUE(wait_tab_title(1, "Target")) << tab_title(1);
    EXPECT_EQ(tab_title(0), "A");

    // "Copy" puts the text on the clipboard; a picture with no code says so.
    asked.clear();
    platform::set_qr_responder([&](const std::string& text) {
        asked.push_back(text);
        return platform::QrAnswer::Copy;
    });
    // The new tab has to be in front before the first is selected again, or its late arrival could
    // undo the selection.
    ASSERT_TRUE(platform::run_until([&] { return title() == "Target"; }, test_support::kPageWait));
    tabs().SelectItem(0, "yes", true);
    // middle_of runs its script in the page shown, so "A" must be back before the point is
    // measured.
    ASSERT_TRUE(platform::run_until([&] { return title() == "A"; }, test_support::kPageWait));
    view()->on_context_command(ID_READ_QR_CODE, middle_of("other"), true);
    ASSERT_TRUE(platform::run_until([&] { return !asked.empty(); }, test_support::kPageWait));
    EXPECT_EQ(asked, std::vector<std::string>{"not this one"});
    EXPECT_EQ(platform::clipboard_text(), "not this one");
}

TEST_F(QrCodeTest, APageWithoutACodeSaysSo) {
    server_.set_html("/a", test_support::page("A", "<p>no picture</p>"));
    ASSERT_NO_FATAL_FAILURE(open_frame("A"));
    std::vector<std::string> asked;
    platform::set_qr_responder([&](const std::string& text) {
        asked.push_back(text);
        return platform::QrAnswer::Cancel;
    });
    // The point lies on no picture. The responder is still called, once, and that call is what
    // ends the wait.
    view()->on_context_command(ID_READ_QR_CODE, {10, 10}, true);
    ASSERT_TRUE(platform::run_until([&] { return !asked.empty(); }, test_support::kPageWait));
    EXPECT_EQ(asked, std::vector<std::string>{""});
}

TEST_F(QrCodeTest, ThePageAddressShowsAsACodeThatReadsBack) {
    server_.set_html("/a", test_support::page("A"));
    ASSERT_NO_FATAL_FAILURE(open_frame("A"));
    std::string caption;
    std::optional<platform::QrCode> shown;
    platform::set_qr_code_viewer([&](const std::string& c, const platform::QrCode& code) {
        caption = c;
        // Copied, because the reference is only good for certain during the call.
        shown = code;
    });
    frame_->window_proc(WM_COMMAND, ID_PAGE_QR_CODE, 0);
    // No wait is needed: the viewer is called before window_proc returns.
    ASSERT_TRUE(shown);
    EXPECT_NE(caption.find(server_.url("/a")), std::string::npos) << caption;
    const int scale = 2, side = (shown->size + 8) * scale;
    // Starts all white, one byte a pixel, so the margin needs no drawing.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(side * side), 255);
    for (int y = 0; y < shown->size; ++y) {
        for (int x = 0; x < shown->size; ++x) {
            // `d` walks the scale * scale pixels of one module, d / scale being the row and d %
            // scale the column; a light module ends the loop at once. With scale 2 and a side of
            // 58, module (0, 0) and d = 3 give (8 + 1) * 58 + 8 + 1 = 531.
            for (int d = 0; shown->at(x, y) && d < scale * scale; ++d) {
                grey[static_cast<std::size_t>(((y + 4) * scale + d / scale) * side +
                                              (x + 4) * scale + d % scale)] = 0;
            }
        }
    }
    auto read = platform::read_qr_codes(grey.data(), side, side, side);
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, server_.url("/a"));
}

}  // namespace
