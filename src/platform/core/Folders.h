#pragma once
// The folders the browser works with. Paths use "/" and, where a folder is
// returned, carry no trailing separator unless stated.
#include <string>

namespace platform {

// The user's documents folder (the desktop's special folder, else
// $HOME/Documents), or "" when neither can be found.
std::string documents_folder();
std::string home_folder();
std::string config_home();  // $XDG_CONFIG_HOME or $HOME/.config
std::string data_home();    // $XDG_DATA_HOME or $HOME/.local/share
std::string cache_home();   // $XDG_CACHE_HOME or $HOME/.cache
// The name of the program's own folder inside each of the folders above,
// and of its data folder in the documents folder.
inline constexpr char kProgramFolderName[] = "tarnel";
// The program's private folders: config_home(), data_home() and
// cache_home() + "/tarnel".
std::string program_config_folder();
std::string program_data_folder();
std::string program_cache_folder();
// The user's private temporary folder, $XDG_CACHE_HOME/tarnel/tmp (mode 0700),
// created when missing; never the shared /tmp.
std::string temp_folder();

// The running executable's full path (/proc/self/exe), or "" when unreadable.
std::string executable_path();

}  // namespace platform
