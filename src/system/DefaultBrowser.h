#pragma once
// Whether the browser is the desktop's default browser, and making it so.
// The classes of associations (web pages, shortcuts, web archives and the
// http, https, file and ftp protocols) are the desktop's MIME types and
// x-scheme-handler types; a class's open command is the Exec line of the
// default application of each of its types. The one value with no desktop
// meaning, the platform browser's local server, lives in the registry store.
#include <string>
#include <string_view>
#include <vector>

// Where the platform browser's local server is recorded.
inline constexpr const char* kBrowserServerKey =
    "HKEY_CLASSES_ROOT\\CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32";
// The desktop entry that stands for the browser.
inline constexpr const char* kDesktopEntryId = "tarnel.desktop";

// The MIME types of a class ("htmlfile"), none for a class not mapped.
std::vector<std::string> ClassTypes(std::string_view cls);

// Whether the open command under `key` + `suffix` ("\open\command" when the
// suffix is empty) mentions the program, ignoring letter case: for a class
// key ("http\shell") that is every type's default application, which must
// exist and name `programName`; for the local server key (suffix
// "\LocalServer32") its value must name "iexplore.exe". Anything missing or
// unreadable counts as not mentioning it.
bool CommandMentions(std::string_view key, std::string_view suffix, const std::string& programName);

// True when web pages, web archives and the http, https and ftp protocols
// open with the program of this name and the local server is the platform
// browser's.
bool IsDefaultBrowser(const std::string& programName);

// Makes the running executable the default for every class and for the
// types of the extensions the desktop's database knows. False when the
// desktop entry or the user's association list could not be written; the
// associations then stay as they were, and the prompt comes back at the
// next start.
bool SetAsDefaultBrowser();
// The text of the desktop entry that starts the program installed at
// `program` (an absolute path), the same entry the registration writes; an
// installation ships it. "" when no Exec line can name that path.
std::string DesktopEntryText(const std::string& program);
