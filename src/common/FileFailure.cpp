#include "common/FileFailure.h"

#include <cerrno>
#include <cstring>

#include "resources/Texts.h"

namespace {

struct Reason {
    int error;
    const char* text;
};

// The failures a write of a profile file meets in practice; anything else is
// told with the system's own words for it.
constexpr Reason kReasons[] = {
    {EACCES, resources::text::kReasonNoPermission},
    {EPERM, resources::text::kReasonNoPermission},
    {EISDIR, resources::text::kReasonIsFolder},
    {ENOENT, resources::text::kReasonFolderMissing},
    {ENOTDIR, resources::text::kReasonFolderMissing},
    {ENOSPC, resources::text::kReasonDiskFull},
    {EDQUOT, resources::text::kReasonDiskFull},
    {EFBIG, resources::text::kReasonTooLarge},
    {EROFS, resources::text::kReasonReadOnlyDisk},
    {EBUSY, resources::text::kReasonKeptChanging},
    {EINVAL, resources::text::kReasonNotAFile},
};

}  // namespace

std::string FileFailureReason(int error) {
    for (const Reason& r : kReasons) {
        if (r.error == error) {
            return r.text;
        }
    }
    return std::string(resources::text::kReasonOther) + std::strerror(error) +
           resources::text::kReasonOtherEnd;
}

std::string FileFailureMessage(const char* what, int error, const std::string& path) {
    return std::string(what) + FileFailureReason(error) + "\n" + path;
}
