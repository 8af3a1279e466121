#pragma once
// Whether this process is a private window: a browser that keeps nothing of
// its browsing (no history, typed addresses, site icons, downloads list,
// site exceptions, cookies or cache) and runs beside the normal browser of
// the same profile without handing it anything. Set once at start-up,
// before the engine or any store is made.
#include <string>

namespace platform {

void set_private_browsing(bool on);
bool private_browsing();

// A folder of this private window's own (mode 0700, in the user's runtime
// folder), made on the first call, for the files it must write to show
// them (the history and bookmark pages); "" when none can be made.
// Interface thread only.
std::string private_scratch_folder();
// Where a store of the profile named `name` lives for this process: in the
// data folder, or in a private window's own folder, so that what a private
// window chose or typed lasts as long as the window and reaches no file of
// the profile; "" when that folder cannot be made. Interface thread only.
std::string record_file(const std::string& name);
// Removes that folder and what it holds; done by itself when the process
// is ended with terminate_process().
void remove_private_scratch_folder();

}  // namespace platform
