// The web browser control's downloads, and printing and saving a page, with
// the real engine under a private X server (the fixture is in
// tests/support/WebBrowserTest.h).
#include "platform/engine/WebBrowser.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/DownloadList.h"
#include "platform/core/DownloadNames.h"
#include "platform/core/DownloadRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"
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

std::string gzip(const std::string& data) {
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
    std::string out(data.size() + data.size() / 10 + 1024, '\0');
    gsize read = 0;
    gsize written = 0;
    g_converter_convert(G_CONVERTER(compressor), data.data(), data.size(), out.data(), out.size(),
                        G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    g_object_unref(compressor);
    out.resize(written);
    return out;
}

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

// A whole body is finished however the server marks its end: by its
// length, by its last chunk, or (with neither) by closing the connection.
TEST_F(WebBrowserTest, AWholeDownloadIsFinishedWhateverMarksItsEnd) {
    const std::string folder = test_root() + "/framed";
    ASSERT_TRUE(platform::create_folder(folder));
    std::string body;
    for (int i = 0; i < 300000; ++i) {
        body += static_cast<char>('A' + i % 23);
    }
    struct Case {
        const char* path;
        bool close_connection;
        bool chunked;
        bool unframed;
    } cases[] = {
        {"/length", false, false, false},
        {"/length-closing", true, false, false},
        {"/chunks", false, true, false},
        {"/until-closed", false, false, true},
    };
    ChooserAnswers chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto reply = attachment(body, "whole.bin");
        reply.close_connection = c.close_connection;
        reply.chunked = c.chunked;
        reply.unframed = c.unframed;
        server_.set(c.path, reply);
        const std::size_t index = platform::downloads().size();
        chooser.answer = folder + c.path + ".bin";
        browser().navigate(server_.url(c.path));
        ASSERT_TRUE(wait_download(index, platform::DownloadStatus::Finished))
            << platform::downloads().back().shown;
        std::string saved;
        ASSERT_TRUE(platform::read_file(*chooser.answer, saved));
        EXPECT_TRUE(saved == body) << "saved " << saved.size() << " bytes of " << body.size();
        EXPECT_EQ(platform::downloads()[index].received, body.size());
    }

    // A body sent compressed announces the compressed length; what is saved
    // once that is undone may be shorter, when the bytes did not compress.
    std::string noise;
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 300000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        noise += static_cast<char>(x & 0xFF);
    }
    auto packed = attachment(gzip(noise), "packed.bin");
    ASSERT_GT(packed.body.size(), noise.size());
    packed.headers.emplace_back("Content-Encoding", "gzip");
    server_.set("/packed", packed);
    const std::size_t index = platform::downloads().size();
    chooser.answer = folder + "/packed.bin";
    browser().navigate(server_.url("/packed"));
    ASSERT_TRUE(wait_download(index, platform::DownloadStatus::Finished))
        << platform::downloads().back().shown;
    std::string saved;
    ASSERT_TRUE(platform::read_file(*chooser.answer, saved));
    EXPECT_TRUE(saved == noise || saved == packed.body) << "saved " << saved.size() << " bytes";
}

// A long name, proposed by the server or typed into the chooser, is cut so
// that the engine's temporary name beside it still fits the file system. A
// cut name that is some other file's is not that file to replace: the
// chooser never asked about it.
TEST_F(WebBrowserTest, ADownloadWithALongNameIsSavedUnderAShorterOne) {
    const std::string folder = test_root() + "/long";
    ASSERT_TRUE(platform::create_folder(folder));
    auto repeated = [](const char* character, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += character;
        }
        return s;
    };
    struct Case {
        const char* path;
        std::string proposed;
        // The name typed into the chooser; "" takes the one it proposed.
        std::string typed;
        platform::DownloadStatus end;
    } cases[] = {
        {"/proposed", repeated("报", 82) + ".pdf", "", platform::DownloadStatus::Finished},
        {"/typed", "short.pdf", repeated("告", 90) + ".pdf", platform::DownloadStatus::Finished},
        // Cut, it is the name the first case saved.
        {"/typed-onto-another", "short.pdf", repeated("报", 95) + ".pdf",
         platform::DownloadStatus::Failed},
    };
    ChooserAnswers chooser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server_.set(c.path, attachment(c.path, c.proposed));
        const std::size_t index = platform::downloads().size();
        platform::set_save_responder(
            [&](const platform::SaveRequest& r) -> std::optional<platform::SaveChoice> {
                chooser.asked.push_back(r);
                return platform::SaveChoice{folder + "/" + (c.typed.empty() ? r.name : c.typed), 0};
            });
        browser().navigate(server_.url(c.path));
        ASSERT_TRUE(wait_download(index, c.end)) << platform::downloads().back().shown;
        const std::string saved_as = platform::downloads()[index].path;
        const std::string name = saved_as.substr(folder.size() + 1);
        EXPECT_LE(name.size() + platform::kPartialDownloadSuffix.size(), 255u) << name;
        EXPECT_TRUE(platform::ends_with(name, ".pdf")) << name;
        std::string saved;
        ASSERT_TRUE(platform::read_file(saved_as, saved));
        EXPECT_EQ(saved, c.end == platform::DownloadStatus::Finished ? c.path : "/proposed");
    }
    EXPECT_EQ(chooser.asked.size(), std::size(cases));
    EXPECT_EQ(names_in(folder).size(), 2u);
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
    // A server that announces 1 MB and says it closes the connection, then
    // closes it after 300 000 bytes: the engine takes that close for the
    // end of the body. And one whose chunks stop inside a chunk.
    auto cut_closing = attachment(std::string(1000000, 'k'), "cut-closing.bin");
    cut_closing.cut_after = 300000;
    cut_closing.close_connection = true;
    auto cut_chunked = attachment(std::string(1000000, 'h'), "cut-chunked.bin");
    cut_chunked.cut_after = 300000;
    cut_chunked.chunked = true;
    server_.set("/refused-by-person", attachment("x", "no.bin"));
    server_.set("/stalled", stalled);
    server_.set("/cut", cut);
    server_.set("/cut-closing", cut_closing);
    server_.set("/cut-chunked", cut_chunked);
    struct Case {
        const char* path;
        bool answered;
        platform::DownloadStatus end;
    } cases[] = {
        {"/refused-by-person", false, platform::DownloadStatus::Cancelled},
        {"/stalled", true, platform::DownloadStatus::Cancelled},
        {"/cut", true, platform::DownloadStatus::Failed},
        {"/cut-closing", true, platform::DownloadStatus::Failed},
        {"/cut-chunked", true, platform::DownloadStatus::Failed},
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
        ASSERT_TRUE(wait_download(index, c.end)) << platform::downloads()[index].shown;
        if (c.end == platform::DownloadStatus::Failed) {
            EXPECT_EQ(platform::downloads()[index].shown, resources::text::kDownloadFailed);
        }
        ASSERT_TRUE(platform::run_until([&] { return names_in(folder).empty(); }, kWait))
            << names_in(folder).front();
    }
    EXPECT_EQ(chooser.asked.size(), std::size(cases));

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

namespace {

// The processes started by `pid`, found by their parents, children first.
std::vector<pid_t> descendants_of(pid_t pid) {
    std::vector<pid_t> found{pid};
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::string stat;
            if (!platform::read_file(entry.path().string() + "/stat", stat)) {
                continue;
            }
            const std::size_t close = stat.rfind(')');
            int ppid = 0;
            if (close != std::string::npos &&
                std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == found[i]) {
                found.push_back(std::atoi(entry.path().filename().c_str()));
            }
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

}  // namespace

// A run killed at once, engine and all, while it downloads leaves the
// engine's partial file and the empty file under the chosen name; the next
// start removes those two, and nothing else of the folder.
TEST_F(WebBrowserTest, WhatACrashedRunsDownloadLeftGoesAtTheNextStart) {
    const std::string folder = test_root() + "/crashed";
    ASSERT_TRUE(platform::create_folder(folder));
    auto stalled = attachment(std::string(200000, 's'), "crash.bin");
    stalled.stall_after = 1000;
    server_.set("/crash", stalled);
    // Files of the person's own beside it, named as the engine would.
    for (const char* name : {"mine.bin", "mine.bin.wkdownload"}) {
        ASSERT_TRUE(platform::write_file_atomic(folder + "/" + name, ""));
    }

    // Made before the fork: the child of a process with threads may only
    // call what is safe after it until it runs the program.
    const std::string program = std::string(TARNEL_BINARY_DIR) + "/tests/download_child";
    const std::string address = server_.url("/crash");
    const std::string path = folder + "/crash.bin";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(program.c_str(), program.c_str(), address.c_str(), path.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    char c = 0;
    while (said.size() < 64 && ::read(out[0], &c, 1) == 1 && c != '\n') {
        said += c;
    }
    ::close(out[0]);
    const std::vector<pid_t> tree = descendants_of(child);
    for (pid_t pid : tree) {
        ::kill(pid, SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(said, "downloading");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"crash.bin", "crash.bin.wkdownload",
                                                          "mine.bin", "mine.bin.wkdownload"}));

    // The next start, as CCorvaneApp makes it.
    platform::DownloadRecord next_start(platform::program_data_folder() + "/downloads-under-way");
    EXPECT_EQ(next_start.clean_leftovers(), 2);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"mine.bin", "mine.bin.wkdownload"}));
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
    using platform::DownloadListEntry;
    using platform::DownloadStatus;
    const std::string folder = test_root() + "/kept";
    ASSERT_TRUE(platform::create_folder(folder));
    ASSERT_TRUE(platform::write_file_atomic(folder + "/old.bin", "old"));
    server_.set("/again", attachment("again", "again.bin"));
    server_.set("/fresh", attachment("fresh", "fresh.bin"));
    const std::string list = folder + "/downloads.txt";
    ASSERT_TRUE(platform::DownloadList::save(
        list,
        {{DownloadListEntry::State::Finished, 100, 3, server_.url("/old"), folder + "/old.bin"},
         {DownloadListEntry::State::Failed, 200, 0, server_.url("/again"),
          folder + "/again.bin"}}));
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
