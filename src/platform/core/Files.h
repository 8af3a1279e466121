#pragma once
// Small file helpers shared by the profile files, the registry store and the
// generated pages.
#include <string>

namespace platform {

// The whole file, or false when it cannot be read.
bool read_file(const std::string& path, std::string& contents);

// Replaces `path` with `contents` atomically: a temporary file beside it is
// written, flushed and renamed over it. The folder must exist; on any failure
// the old file is left whole and false is returned. New files get `mode`.
bool write_file_atomic(const std::string& path, const std::string& contents, unsigned mode = 0644);

bool file_exists(const std::string& path);
bool folder_exists(const std::string& path);
bool delete_file(const std::string& path);

// Creates one folder (the parent must exist). True when it exists afterwards.
bool create_folder(const std::string& path, unsigned mode = 0755);
// Creates a folder with every missing parent.
bool create_folder_path(const std::string& path, unsigned mode = 0755);

// The folder part of a path with its trailing "/", or "" when it has none.
std::string folder_of(const std::string& path);

}  // namespace platform
