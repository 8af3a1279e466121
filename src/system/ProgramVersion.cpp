#include "system/ProgramVersion.h"

#include "platform/core/Text.h"
#include "resources/Texts.h"
#include "system/UpdateCheck.h"

#ifndef TARNEL_BUILD_NUMBER
#error "TARNEL_BUILD_NUMBER must be defined by the build"
#endif
#ifndef TARNEL_RELEASE
#error "TARNEL_RELEASE must be defined by the build"
#endif

int ProgramBuildNumber() {
    return TARNEL_BUILD_NUMBER;
}

std::string ProgramVersionText() {
    return std::string(resources::text::kProductName) + " " + TARNEL_RELEASE + " (build " +
           platform::format_int(ProgramBuildNumber()) + ")";
}

std::string ProgramRelease() {
    return TARNEL_RELEASE;
}

bool RecordProgramVersion() {
    const std::string build = platform::format_int(ProgramBuildNumber());
    // Equal text skips the write, so an unwritable store matters only when the number differs.
    if (GetInstalledVersion() == build) {
        return true;
    }
    return SetInstalledVersion(build);
}
