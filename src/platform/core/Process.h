#pragma once
// Process-wide services: the crash handlers, giving memory back, and the
// immediate end of the process.

namespace platform {

// Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT and a
// terminate handler that end the process quietly with exit code 128 + signal
// (SIGABRT for an uncaught exception). Sanitizer builds install nothing, so
// their reports stay visible. Returns false when nothing was installed.
bool install_crash_handlers();
// Puts back the handlers that were in force before install_crash_handlers().
void remove_crash_handlers();
bool crash_handlers_installed();

// Returns freed heap memory to the system.
void trim_working_set();

// Ends the process at once with this exit code: no destructors, no flushing.
[[noreturn]] void terminate_process(int exit_code);

}  // namespace platform
