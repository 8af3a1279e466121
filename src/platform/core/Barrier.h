#pragma once
// The exception barrier. Wherever the toolkit, the engine, libcurl, a worker
// or the message queue calls the browser's code, an exception that code lets
// out ends here: it is reported on standard error and the call gives its
// fallback answer. Nothing unwinds through C frames or ends a thread.
#include <exception>
#include <utility>

#include "platform/core/StallProbe.h"

namespace platform {

// Writes one line naming `where` (and the exception's text, when known).
void report_escaped_exception(const char* where, const std::exception* ex) noexcept;

template <typename R, typename Fn>
R call_guarded(const char* where, R fallback, Fn&& fn) noexcept {
    stall_probe::Scope timing(where);
    try {
        return std::forward<Fn>(fn)();
    } catch (const std::exception& ex) {
        report_escaped_exception(where, &ex);
    } catch (...) {
        report_escaped_exception(where, nullptr);
    }
    return fallback;
}

template <typename Fn>
void call_guarded(const char* where, Fn&& fn) noexcept {
    stall_probe::Scope timing(where);
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& ex) {
        report_escaped_exception(where, &ex);
    } catch (...) {
        report_escaped_exception(where, nullptr);
    }
}

}  // namespace platform
