// The web browser control's downloads, and printing and saving a page, with
// the real engine under a private X server (the fixture is in
// tests/support/WebBrowserTest.h).
#include "platform/engine/WebBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/DownloadList.h"
#include "platform/core/DownloadNames.h"
#include "platform/core/Files.h"
#include "platform/engine/Downloads.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/Pages.h"
#include "tests/support/WebBrowserTest.h"
#include "tests/support/core/TestFiles.h"

using platform::WebBrowser;
using test_support::kWait;
using test_support::page;
using test_support::test_root;
using test_support::WebBrowserTest;

namespace {

// Downloads --------------------------------------------------------------------

namespace {

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    platform::list_folder(folder, entries);
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

test_support::HttpReply attachment(std::string body, const std::string& name) {
    test_support::HttpReply r;
    r.headers = {{"Content-Type", "application/octet-stream"},
                 {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
    r.body = std::move(body);
    return r;
}

// Answers the save chooser with a file in `folder`, and keeps what it was
// asked.
struct ChooserAnswers {
    std::vector<platform::SaveRequest> asked;
    std::optional<std::string> answer;
    std::size_t filter = 0;

    ChooserAnswers() {
        platform::set_save_responder(
            [this](const platform::SaveRequest& r) -> std::optional<platform::SaveChoice> {
                asked.push_back(r);
                if (!answer) {
                    return std::nullopt;
                }
                return platform::SaveChoice{*answer, filter};
            });
    }
    ~ChooserAnswers() { platform::set_save_responder({}); }
};

bool wait_download(std::size_t index, platform::DownloadStatus status) {
    return platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > index && list[index].status == status;
        },
        kWait);
}

}  // namespace

TEST_F(WebBrowserTest, ADownloadAsksWhereAndSavesTheRightBytesThere) {
    const std::string folder = test_root() + "/chosen";
    ASSERT_TRUE(platform::create_folder(folder));
    std::string body;
    for (int i = 0; i < 300000; ++i) {
        body += static_cast<char>('a' + i % 26);
    }
    server_.set("/files/report", attachment(body, "../../.bashrc"));
    ChooserAnswers chooser;
    chooser.answer = folder + "/report.bin";
    const std::size_t first = platform::downloads().size();

    load("/before", "Before");
    browser().navigate(server_.url("/files/report"));
    ASSERT_TRUE(wait_download(first, platform::DownloadStatus::Finished));

    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].folder, platform::download_folder());
    EXPECT_EQ(chooser.asked[0].name, platform::sanitize_download_name(chooser.asked[0].name));
    EXPECT_EQ(chooser.asked[0].name.find('/'), std::string::npos);
    EXPECT_NE(chooser.asked[0].name.front(), '.');
    std::string saved;
    ASSERT_TRUE(platform::read_file(folder + "/report.bin", saved));
    EXPECT_TRUE(saved == body) << "saved " << saved.size() << " bytes of " << body.size();
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.bin"});
    EXPECT_EQ(platform::downloads()[first].received, body.size());
    // Nothing went anywhere by itself, and the page stayed.
    EXPECT_FALSE(platform::file_exists(platform::download_folder() + "/" + chooser.asked[0].name));
    EXPECT_EQ(browser().location_url(), server_.url("/before"));
    EXPECT_EQ(browser().notice(), WebBrowser::PageNotice::None);
}

// A download cancelled in the chooser, cancelled while it runs, or cut off
// by the server leaves no file behind.
TEST_F(WebBrowserTest, AnUnfinishedDownloadLeavesNoFile) {
    const std::string folder = test_root() + "/unfinished";
    ASSERT_TRUE(platform::create_folder(folder));
    auto stalled = attachment(std::string(200000, 's'), "stalled.bin");
    stalled.stall_after = 1000;
    auto cut = attachment(std::string(200000, 'c'), "cut.bin");
    cut.cut_after = 1000;
    server_.set("/refused-by-person", attachment("x", "no.bin"));
    server_.set("/stalled", stalled);
    server_.set("/cut", cut);
    struct Case {
        const char* path;
        bool answered;
        platform::DownloadStatus end;
    } cases[] = {
        {"/refused-by-person", false, platform::DownloadStatus::Cancelled},
        {"/stalled", true, platform::DownloadStatus::Cancelled},
        {"/cut", true, platform::DownloadStatus::Failed},
    };
    ChooserAnswers chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t index = platform::downloads().size();
        chooser.answer.reset();
        if (c.answered) {
            chooser.answer = folder + c.path;
        }
        browser().navigate(server_.url(c.path));
        if (c.end == platform::DownloadStatus::Cancelled && c.answered) {
            ASSERT_TRUE(platform::run_until(
                [&] {
                    auto list = platform::downloads();
                    return list.size() > index && list[index].received >= 1000;
                },
                kWait));
            // A server that stops sending: the row shows what arrived, and
            // no speed.
            EXPECT_TRUE(platform::run_until(
                [&] {
                    const platform::DownloadInfo d = platform::downloads()[index];
                    return d.shown == platform::download_progress_text(d.received, d.total, 0);
                },
                kWait))
                << platform::downloads()[index].shown;
            platform::cancel_download(index);
        }
        ASSERT_TRUE(wait_download(index, c.end));
        ASSERT_TRUE(platform::run_until([&] { return names_in(folder).empty(); }, kWait))
            << names_in(folder).front();
    }
    EXPECT_EQ(chooser.asked.size(), 3u);

    // When the browser closes, the part goes at once, not when the engine
    // gets to it.
    chooser.answer = folder + "/abandoned.bin";
    const std::size_t index = platform::downloads().size();
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > index && list[index].received >= 1000;
        },
        kWait));
    ASSERT_FALSE(names_in(folder).empty());
    platform::abandon_downloads();
    EXPECT_TRUE(names_in(folder).empty());
}

// A download chosen to go where another is still being written fails by
// itself: the first goes on and keeps its part. Each row offers what fits
// its state, also after further rows came.
TEST_F(WebBrowserTest, ADownloadNeverTakesTheFileOfOneUnderWay) {
    using platform::DownloadStatus;
    const std::string folder = test_root() + "/taken";
    ASSERT_TRUE(platform::create_folder(folder));
    auto stalled = attachment(std::string(200000, 's'), "stalled.bin");
    stalled.stall_after = 1000;
    server_.set("/stalled", stalled);
    server_.set("/small", attachment("small", "small.bin"));
    ChooserAnswers chooser;
    const std::size_t first = platform::downloads().size();
    chooser.answer = folder + "/small.bin";
    browser().navigate(server_.url("/small"));
    ASSERT_TRUE(wait_download(first, DownloadStatus::Finished));

    chooser.answer = folder + "/same.bin";
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto list = platform::downloads();
            return list.size() > first + 1 && list[first + 1].received >= 1000;
        },
        kWait));
    browser().navigate(server_.url("/stalled"));
    ASSERT_TRUE(wait_download(first + 2, DownloadStatus::Failed));
    const auto list = platform::downloads();
    EXPECT_EQ(list[first + 1].status, DownloadStatus::Running);
    EXPECT_EQ(names_in(folder),
              (std::vector<std::string>{"same.bin", "same.bin.wkdownload", "small.bin"}));
    struct Row {
        std::size_t index;
        bool cancel;
        bool folder;
    } rows[] = {{first, false, true}, {first + 1, true, false}, {first + 2, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index - first);
        EXPECT_EQ(list[r.index].offers_cancel, r.cancel);
        EXPECT_EQ(list[r.index].offers_folder, r.folder);
    }

    platform::cancel_download(first + 1);
    ASSERT_TRUE(wait_download(first + 1, DownloadStatus::Cancelled));
    EXPECT_TRUE(platform::run_until(
        [&] { return names_in(folder) == std::vector<std::string>{"small.bin"}; }, kWait));
}

// A name a file of the download folder has is offered numbered, and the
// next download of it the next number; the downloads window opens over the
// middle of the browser window and comes back once closed.
TEST_F(WebBrowserTest, ATakenNameIsOfferedNumberedAndTheWindowOpensOverTheFrame) {
    const std::string folder = platform::download_folder();
    ASSERT_TRUE(platform::write_file_atomic(folder + "/twice.bin", "kept"));
    server_.set("/twice", attachment("new", "twice.bin"));
    ChooserAnswers chooser;
    const std::size_t first = platform::downloads().size();
    chooser.answer = folder + "/twice (1).bin";
    browser().navigate(server_.url("/twice"));
    ASSERT_TRUE(wait_download(first, platform::DownloadStatus::Finished));
    chooser.answer = folder + "/twice (2).bin";
    browser().navigate(server_.url("/twice"));
    ASSERT_TRUE(wait_download(first + 1, platform::DownloadStatus::Finished));
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[0].name, "twice (1).bin");
    EXPECT_EQ(chooser.asked[1].name, "twice (2).bin");
    std::string kept;
    ASSERT_TRUE(platform::read_file(folder + "/twice.bin", kept));
    EXPECT_EQ(kept, "kept");

    const platform::Rect frame = frame_.window_rect();
    auto centred = [&] {
        platform::Rect r;
        if (!platform::downloads_window_visible(&r)) {
            return false;
        }
        // The desktop's frame round the window may shift it a little.
        return std::abs((r.left + r.right) / 2 - (frame.left + frame.right) / 2) <= 40 &&
               std::abs((r.top + r.bottom) / 2 - (frame.top + frame.bottom) / 2) <= 40;
    };
    EXPECT_TRUE(platform::run_until(centred, kWait));
    platform::close_downloads_window();
    ASSERT_TRUE(platform::run_until([] { return !platform::downloads_window_visible(); }, kWait));
    platform::show_downloads_window(&frame_);
    EXPECT_TRUE(platform::run_until(centred, kWait));
    EXPECT_EQ(platform::downloads().size(), first + 2);
    for (const char* name : {"/twice.bin", "/twice (1).bin", "/twice (2).bin"}) {
        platform::delete_file(folder + name);
    }
}

// With a folder chosen in the settings and no question each time, a
// download goes there at once under a free name; a chosen folder that is
// gone is never written to, and the chooser asks, saying why.
TEST_F(WebBrowserTest, WithoutAskingADownloadGoesToTheChosenFolderOrTheChooserSaysWhyNot) {
    const std::string folder = test_root() + "/chosen-place";
    ASSERT_TRUE(platform::create_folder(folder));
    ASSERT_TRUE(platform::write_file_atomic(folder + "/file.bin", "kept"));
    server_.set("/direct", attachment("direct", "file.bin"));
    ChooserAnswers chooser;
    const std::size_t first = platform::downloads().size();
    platform::set_download_place(folder + "/", false);
    browser().navigate(server_.url("/direct"));
    ASSERT_TRUE(wait_download(first, platform::DownloadStatus::Finished));
    EXPECT_TRUE(chooser.asked.empty());
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"file (1).bin", "file.bin"}));
    std::string saved;
    ASSERT_TRUE(platform::read_file(folder + "/file (1).bin", saved));
    EXPECT_EQ(saved, "direct");

    platform::set_download_place(folder + "/gone", false);
    browser().navigate(server_.url("/direct"));
    ASSERT_TRUE(wait_download(first + 1, platform::DownloadStatus::Cancelled));
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, resources::text::kDownloadFolderUnusable);
    EXPECT_EQ(chooser.asked[0].folder, platform::download_folder());
    EXPECT_FALSE(platform::folder_exists(folder + "/gone"));
    platform::set_download_place("", true);
}

// The downloads of an earlier run are listed again from their file, each
// with its buttons; a download that ends joins the file, one removed from
// the list leaves it, a failed one is tried again, and clearing empties it.
TEST_F(WebBrowserTest, TheDownloadListIsKeptAcrossRunsWithItsButtons) {
    using platform::DownloadRecord;
    using platform::DownloadStatus;
    const std::string folder = test_root() + "/kept";
    ASSERT_TRUE(platform::create_folder(folder));
    ASSERT_TRUE(platform::write_file_atomic(folder + "/old.bin", "old"));
    server_.set("/again", attachment("again", "again.bin"));
    server_.set("/fresh", attachment("fresh", "fresh.bin"));
    const std::string list = folder + "/downloads.txt";
    ASSERT_TRUE(platform::DownloadList::save(
        list,
        {{DownloadRecord::State::Finished, 100, 3, server_.url("/old"), folder + "/old.bin"},
         {DownloadRecord::State::Failed, 200, 0, server_.url("/again"), folder + "/again.bin"}}));
    const std::size_t first = platform::downloads().size();
    platform::keep_download_list(list);
    platform::show_downloads_window(&frame_);
    auto shown = platform::downloads();
    ASSERT_EQ(shown.size(), first + 2);
    EXPECT_EQ(shown[first].status, DownloadStatus::Finished);
    EXPECT_TRUE(shown[first].offers_folder);
    EXPECT_FALSE(shown[first].offers_retry);
    EXPECT_TRUE(shown[first].offers_remove);
    EXPECT_EQ(shown[first + 1].status, DownloadStatus::Failed);
    EXPECT_TRUE(shown[first + 1].offers_retry);

    ChooserAnswers chooser;
    chooser.answer = folder + "/fresh.bin";
    browser().navigate(server_.url("/fresh"));
    ASSERT_TRUE(wait_download(first + 2, DownloadStatus::Finished));
    auto stored = platform::DownloadList::load(list);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].path, folder + "/fresh.bin");
    EXPECT_EQ(stored[2].url, server_.url("/fresh"));
    EXPECT_EQ(stored[2].size, 5u);

    platform::remove_download_from_list(first);
    stored = platform::DownloadList::load(list);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].path, folder + "/again.bin");
    EXPECT_TRUE(platform::file_exists(folder + "/old.bin"));

    chooser.answer = folder + "/again.bin";
    platform::retry_download(first);
    ASSERT_TRUE(wait_download(first + 2, DownloadStatus::Finished));
    std::string again;
    ASSERT_TRUE(platform::read_file(folder + "/again.bin", again));
    EXPECT_EQ(again, "again");
    EXPECT_EQ(platform::DownloadList::load(list).size(), 3u);

    platform::clear_download_list();
    EXPECT_FALSE(platform::file_exists(list));
    EXPECT_EQ(platform::downloads().size(), first);
    platform::keep_download_list("");
}

// Downloads a page starts by itself: the first is asked about, the rest
// are refused; a click on the page is asked about again.
TEST_F(WebBrowserTest, DownloadsAPageStartsBeyondTheFirstAreRefused) {
    const std::string folder = test_root() + "/page-started";
    ASSERT_TRUE(platform::create_folder(folder));
    for (const char* path : {"/dl/1", "/dl/2", "/dl/3", "/dl/clicked"}) {
        server_.set(path, attachment(path, "file.bin"));
    }
    ChooserAnswers chooser;
    chooser.answer = folder + "/saved.bin";
    const std::size_t first = platform::downloads().size();
    load("/starter", "Starter",
         "<a id=\"link\" download href=\"/dl/clicked\" style=\"font-size:40px\">get</a>"
         // One navigation of a frame replaces the one before it, so the page
         // spaces them out.
         "<script>for (const n of [1, 2, 3]) setTimeout(() => {"
         "const a = document.createElement('a'); a.href = '/dl/' + n; a.download = '';"
         "document.body.appendChild(a); a.click(); }, (n - 1) * 1000);</script>");
    ASSERT_TRUE(
        platform::run_until([&] { return platform::downloads().size() >= first + 3; }, kWait))
        << platform::downloads().size() - first << " asked " << chooser.asked.size() << " reqs "
        << server_.count("/dl/1") << server_.count("/dl/2") << server_.count("/dl/3");
    ASSERT_TRUE(platform::run_until([&] { return chooser.asked.size() == 1; }, kWait));
    platform::run_for(200);
    auto list = platform::downloads();
    ASSERT_EQ(list.size(), first + 3);
    int refused = 0;
    for (std::size_t i = first; i < list.size(); ++i) {
        refused += list[i].status == platform::DownloadStatus::Refused;
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(chooser.asked.size(), 1u);

    chooser.answer = folder + "/clicked.bin";
    click_at(screen_point_of(browser(), main_.host, "#link"));
    ASSERT_TRUE(platform::run_until([&] { return chooser.asked.size() == 2; }, kWait));
    ASSERT_TRUE(wait_download(first + 3, platform::DownloadStatus::Finished));
    std::string saved;
    ASSERT_TRUE(platform::read_file(folder + "/clicked.bin", saved));
    EXPECT_EQ(saved, "/dl/clicked");
}

// Print and save ---------------------------------------------------------------

TEST_F(WebBrowserTest, PrintingToAPdfFileCarriesThePageText) {
    load("/print", "Print Me", "<p>Printable words 可打印的文字</p>");
    const std::string pdf = test_root() + "/page.pdf";
    WebBrowser::set_print_file(pdf);
    browser().print();
    WebBrowser::set_print_file("");
    // The file is copied out in small pieces on the main loop; it is whole
    // once it ends with the PDF end marker.
    std::string written;
    ASSERT_TRUE(platform::run_until(
        [&] {
            return platform::read_file(pdf, written) && written.size() > 6 &&
                   written.find("%%EOF", written.size() - 8) != std::string::npos;
        },
        kWait));
    const std::string text = test_root() + "/page.txt";
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
    std::string words;
    ASSERT_TRUE(platform::read_file(text, words));
    EXPECT_NE(words.find("Printable words"), std::string::npos) << words;
    EXPECT_NE(words.find("可打印的文字"), std::string::npos) << words;
}

TEST_F(WebBrowserTest, SavingAPageWritesMhtmlOrItsHtmlWhereChosen) {
    const std::string html = page("Keep Me", "<p>Words to keep</p>");
    server_.set_html("/keep", html);
    browser().navigate(server_.url("/keep"));
    ASSERT_TRUE(wait_title(browser(), "Keep Me"));
    ChooserAnswers chooser;
    struct Case {
        std::size_t filter;
        const char* file;
    } cases[] = {{0, "/kept.mhtml"}, {1, "/kept.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        chooser.answer = test_root() + c.file;
        chooser.filter = c.filter;
        browser().save_page();
        std::string saved;
        ASSERT_TRUE(platform::run_until(
            [&] { return platform::read_file(*chooser.answer, saved) && !saved.empty(); }, kWait));
        if (c.filter == 0) {
            EXPECT_NE(saved.find("multipart/related"), std::string::npos);
            // The text is quoted-printable, with soft line breaks.
            EXPECT_NE(saved.find("<title>Keep Me</title>"), std::string::npos) << saved;
        } else {
            EXPECT_EQ(saved, html);
        }
    }
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[0].name, "Keep Me.mhtml");
    ASSERT_EQ(chooser.asked[0].filters.size(), 2u);
}

}  // namespace
