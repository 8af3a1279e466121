#pragma once
// Files the engine saves for the pages: every download asks where to go
// (one save chooser at a time, the others wait their turn), is written
// under a temporary name beside its place until it is whole, and shows its
// progress, size and speed in the downloads window with "取消" and, when
// done, "打开文件夹". Nothing saved is ever run. Interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace platform {

enum class DownloadStatus { Asking, Running, Finished, Failed, Cancelled, Refused };

struct DownloadInfo {
    std::string proposed;  // the name the server or link proposed
    std::string path;      // where it is saved ("" until chosen)
    std::uint64_t received = 0;
    std::uint64_t total = 0;  // 0 when the server did not say
    DownloadStatus status = DownloadStatus::Asking;
    // Its row in the downloads window: the status line and the buttons.
    std::string shown;
    bool offers_cancel = false;
    bool offers_folder = false;
    bool offers_retry = false;
    bool offers_remove = false;
};

// Every download of this run, the first first.
std::vector<DownloadInfo> downloads();
// Where downloads go from now on: `folder` ("" for the desktop's download
// folder), and whether the save chooser asks each time. Without asking, a
// download is saved there at once under a name no file has. A folder that is
// gone or cannot be written is never written to: the chooser asks instead,
// its title saying why.
void set_download_place(const std::string& folder, bool ask);
// Shows the downloads window, also when it was closed or no download was
// made yet, over the middle of `owner` when it is not showing.
void show_downloads_window(Window* owner);
// Closes it as its close button does (it only hides). For tests.
void close_downloads_window();
// Whether the downloads window shows, and where (its frame's outer edges
// left out) when `where` is given. For tests.
bool downloads_window_visible(Rect* where = nullptr);
// Keeps the list of downloads across runs in `path` (DownloadList's file):
// the downloads it holds are listed again, each with "打开文件夹" when it
// finished, "重试" when it failed or was cancelled, and "从列表中删除"; every
// download that ends is written to it. Start-up calls it once.
void keep_download_list(const std::string& path);
// The buttons "重试" (the same address downloaded anew, asked about as any
// download) and "从列表中删除" of a download that ended; nothing for one
// under way or an index out of range.
void retry_download(std::size_t index);
void remove_download_from_list(std::size_t index);
// Empties the list of the downloads that ended and deletes its file: the
// history's clearing erases it with the visits.
void clear_download_list();
// Stops a download that is asking or running; its partial file is removed.
void cancel_download(std::size_t index);
// For the end of the process, which does not wait for the engine: the
// partial files of downloads under way are removed at once, so none is
// left that looks complete.
void abandon_downloads();

}  // namespace platform
