#pragma once
// The running program's version: one build number, which the update check
// compares with the server's, and the release name shown beside it.
#include <string>

// The build number compiled into the program.
int ProgramBuildNumber();
// "Tarnel浏览器 <release> (build <number>)".
std::string ProgramVersionText();
// The release ("1.0"), and the name the browser gives itself to web sites
// beside it, in the letters a user agent allows.
std::string ProgramRelease();
inline constexpr const char* kProgramAgentName = "Tarnel";
// Writes the build number into the registry value the update check reads
// (HKEY_CURRENT_USER\Software\tarnel, "version") when it holds another
// value, so the check compares against what is running. False when the
// store cannot be written.
bool RecordProgramVersion();
