#pragma once
// The open pages of a run, kept in one file of the data folder so that they
// outlive a close, a crash or a power cut: in their order, which one was
// selected, and for each its address, title and back and forward list as
// the engine serializes it. The file is text: a first line naming the
// format, then one line a field, the engine's bytes in base64 and the other
// values with their line breaks and "%" escaped, so that a file damaged in
// one place loses only what stands there.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The session file's name in the data folder.
inline constexpr const char* kSessionFileName = "session.dat";

struct SessionPage {
    std::string address;
    std::string title;
    // The engine's serialized back and forward list, or "" when it gave none.
    std::string state;

    bool operator==(const SessionPage&) const = default;
};

struct Session {
    std::vector<SessionPage> pages;
    // An index into pages; a file's out-of-range value reads as 0.
    std::size_t selected = 0;
    // Whether the run ended by the person closing the window. Written false
    // while the run goes on, so that a file still false at the next start
    // tells of a crash, a kill or a power cut.
    bool closed_by_person = false;

    bool operator==(const Session&) const = default;
};

// What a file may hold at most. A page beyond kMaxPages, or with an address
// or a state beyond their bounds, is left out when reading and writing, so a
// huge or hostile file costs a bounded amount.
inline constexpr std::size_t kMaxSessionPages = 500;
inline constexpr std::size_t kMaxSessionAddress = 64 * 1024;
inline constexpr std::size_t kMaxSessionState = 1024 * 1024;
inline constexpr std::size_t kMaxSessionFile = 64 * 1024 * 1024;

std::string format_session(const Session& session);
// Nothing for text that is not a session of this format (a file of another
// version, a binary file, an empty one); otherwise every page that reads
// whole, in order.
std::optional<Session> parse_session(std::string_view text);

// Reads `path`, at most kMaxSessionFile bytes of it (a larger file is read
// as absent). Nothing when it is missing or not a session.
std::optional<Session> read_session_file(const std::string& path);
// Replaces `path` atomically; false when it could not be written.
bool write_session_file(const std::string& path, const Session& session);

}  // namespace platform
