#pragma once
// What the person is told when a file of the browser could not be written:
// the reason, in Chinese, for the errno value the write ended with.
#include <string>

// The reason for `error` as one sentence, e.g. "文件是只读的。" for EACCES.
std::string FileFailureReason(int error);

// `what` (a text of the table, ending in "：") followed by the reason and,
// on a line of its own, the file.
std::string FileFailureMessage(const char* what, int error, const std::string& path);
