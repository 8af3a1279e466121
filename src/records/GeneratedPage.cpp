#include "records/GeneratedPage.h"

#include <algorithm>
#include <cerrno>

#include "common/CAppShared.h"
#include "common/CURLRecords.h"
#include "common/FileFailure.h"
#include "common/FrameMessages.h"
#include "platform/core/Files.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/PrivateBrowsing.h"
#include "platform/core/Text.h"
#include "platform/window/Bundle.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The files the pages refer to by relative name, compiled into the program.
constexpr const char* kPageAssets[] = {"style.css", "history.png", "bookmark.jpg"};

void add_line(std::string& text, std::string_view line) {
    text += line;
    text += kLineEnd;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    return platform::escape_html(text);
}

std::string GeneratedPageText(const GeneratedPage& kind, const std::vector<CURLItem>& list,
                              int page, int pages) {
    const std::string title = kind.title;
    // The first line has no break of its own, so the html tag follows on it;
    // the head start tag is missing and its end tag comes twice. Readers of
    // these pages may rely on exactly this text.
    std::string text =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        "\"http://www.w3.org/TR/html4/loose.dtd\">";
    add_line(text, "<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    add_line(text, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    add_line(text, "<title>" + title + "</title>");
    add_line(text,
             "<link href=\"style.css\" rel=\"stylesheet\" media=\"screen\" type=\"text/css\" />");
    add_line(text, "<base target=\"_blank\">");
    add_line(text, "</head>");
    add_line(text, "<body>");
    add_line(text, "<div class=\"setcenter\">");
    add_line(text, std::string("<div class=\"logo\"><img src=\"") + kind.picture + "\" /></div>");
    add_line(text, "<div class=\"title\">" + title + "</div>");
    add_line(text, "<ul>");
    const std::size_t per_page = CURLRecords::kRecordsPerPage;
    // Both bounds are clamped to the list, since `pages` is a separate count and the list may have
    // shrunk since it was taken. With 250 records, page 3 covers 200 to 249; a page past the end
    // has an empty list.
    const std::size_t first = std::min(static_cast<std::size_t>(page - 1) * per_page, list.size());
    const std::size_t end = std::min(first + per_page, list.size());
    for (std::size_t i = first; i < end; ++i) {
        const CURLItem& item = list[i];
        add_line(text, "<li class=\"item\">");
        if (kind.withTime) {
            add_line(text,
                     "<div class=\"time\">" + CURLRecords::FormatVisitTime(item.m_time) + "</div>");
        }
        text += "<div class=\"mylink\">";
        // Address and title come from the record and must be escaped: a double quote in the
        // address would otherwise end the href attribute.
        text +=
            "<a href=\"" + EscapeHtml(item.m_strURL) + "\">" + EscapeHtml(item.m_strTitle) + "</a>";
        add_line(text, "</div>");
        add_line(text, "</li>");
    }
    add_line(text, "</ul>");
    add_line(text, "<ul>");
    // Two blanks before target, one before the bracket.
    if (page > 1) {
        add_line(text, std::string("<li class=\"direction\"><a href=\"") + kind.prevLink +
                           "\"  target=\"_self\" >上一页</a></li>");
    }
    // The first page has no link back and the last none forward, so a single page shows neither.
    if (page < pages) {
        add_line(text, std::string("<li class=\"direction\"><a href=\"") + kind.nextLink +
                           "\"  target=\"_self\" >下一页</a></li>");
    }
    add_line(text, "</ul>");
    add_line(text, "</head>");
    add_line(text, "</div>");
    add_line(text, "</body>");
    add_line(text, "</html>");
    return text;
}

int WriteRecordsPage(const GeneratedPage& kind, CURLRecords& records,
                     const std::vector<CURLItem>& list, const int& pages, int page,
                     const std::string& folder) {
    std::string text;
    {
        auto lock = records.Lock();
        if (page <= 0 || page > pages) {
            return -1;
        }
        text = GeneratedPageText(kind, list, page, pages);
    }
    // Without a folder the page would land wherever the program was started.
    if (folder.empty()) {
        platform::message_box(FileFailureMessage(kind.cannotShow, ENOENT, kind.file),
                              resources::text::kProductName);
        return -2;
    }
    const std::string path = folder + kind.file;
    const std::string bytes = platform::to_utf16le(text, true);
    // A data folder removed while the browser runs is made again, as the
    // start makes a missing one: the page is built from what this run
    // holds, and the look beside it comes with the program.
    if (!folder.empty() && !platform::folder_exists(folder)) {
        platform::create_folder_path(folder, 0700);
    }
    WritePageAssets(folder);
    if (!platform::write_file_atomic(path, bytes)) {
        const int error = errno;
        platform::message_box(FileFailureMessage(kind.cannotShow, error, path),
                              resources::text::kProductName);
        return -2;
    }
    ShowGeneratedPage(path);
    return 0;
}

void WritePageAssets(const std::string& folder) {
    for (const char* name : kPageAssets) {
        const std::string path = folder + name;
        if (platform::file_exists(path)) {
            continue;
        }
        // An asset absent from the bundle is passed over, and the result of the write is not
        // checked: the page is still written without its style or picture.
        if (std::optional<std::string> data =
                platform::bundled_file(std::string("pages/") + name)) {
            platform::create_file_exclusive(path, *data);
        }
    }
}

int StepPageCounter(CURLRecords& records, int& counter, int step) {
    auto lock = records.Lock();
    // The counter is not clamped: stepping from 3 to 4 of 3 pages stores 4, WriteRecordsPage then
    // returns -1, and a step back gives 3 again.
    counter += step;
    return counter;
}

std::string RecordsPagesFolder() {
    if (!platform::private_browsing()) {
        return App().m_strDataFolder;
    }
    const std::string own = platform::private_scratch_folder();
    return own.empty() ? std::string() : own + "/";
}

void ShowGeneratedPage(const std::string& path) {
    std::string address = path;
    // The message carries a pointer to a local string, so it has to be sent and not posted: a
    // handler running after this function returned would read a destroyed string.
    platform::send_message(App().m_pMainWnd, WM_OPEN_ADDRESS,
                           reinterpret_cast<platform::WParam>(&address), kOpenNavigate);
}
