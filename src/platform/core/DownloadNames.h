#pragma once
// Names and texts of downloads, display-free: the name a server proposes
// made safe to offer in the save chooser, and the progress line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The engine writes a download under its name and this suffix until it is
// whole, then renames it.
inline constexpr std::string_view kPartialDownloadSuffix = ".wkdownload";

// The longest name a download may have, in bytes: most Linux file systems
// take 255, and the engine's temporary name is longer by its suffix.
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - kPartialDownloadSuffix.size();

// A file name from what a server or a link proposed: only its last path
// part (after any "/" or "\"), without control characters, without leading
// dots or blanks and trailing dots or blanks, at most kMaxDownloadNameBytes
// with its extension kept. "下载" when nothing is left.
std::string sanitize_download_name(std::string_view proposed);

// `name` cut to at most kMaxDownloadNameBytes on a character boundary, its
// extension kept; a name that fits is returned as it is.
std::string fit_download_name(std::string_view name);
// A name for a new file in a folder, from a name sanitize_download_name
// gave: the name itself when `taken` says no file has it, else "name (1).ext",
// "name (2).ext" and so on, as other browsers number them (the extension of
// an archive such as ".tar.gz" kept whole), within kMaxDownloadNameBytes.
// After 9999 numbers taken, the last one tried.
std::string unique_download_name(const std::string& name,
                                 const std::function<bool(const std::string&)>& taken);

// "512 字节", "1.5 KB", "3.4 MB", "1.2 GB" (steps of 1024).
std::string format_byte_size(std::uint64_t bytes);

// "1.2 MB / 3.4 MB，250 KB/秒"; without the total when it is not known
// (0), without the speed when there is none yet (0).
std::string download_progress_text(std::uint64_t received, std::uint64_t total,
                                   std::uint64_t bytes_per_second);

}  // namespace platform
