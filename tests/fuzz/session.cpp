// The session file read at start-up. Whatever it holds, what is read stays
// within the file's bounds, and writing what was read and reading it again
// gives the same session.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/SessionFile.h"
#include "tests/fuzz/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto session = platform::parse_session(raw);
    if (!session) {
        return 0;
    }
    fuzz::check(session->pages.size() <= platform::kMaxSessionPages, "too many pages read");
    fuzz::check(session->pages.empty() || session->selected < session->pages.size(),
                "the selected page is not one of them");
    for (const platform::SessionPage& page : session->pages) {
        fuzz::check(!page.address.empty(), "a page without an address was read");
        fuzz::check(page.address.size() <= platform::kMaxSessionAddress, "an address too long");
        fuzz::check(page.state.size() <= platform::kMaxSessionState, "a state too long");
    }
    const auto again = platform::parse_session(platform::format_session(*session));
    fuzz::check(again && *again == *session, "a session written and read again changed");
    return 0;
}
