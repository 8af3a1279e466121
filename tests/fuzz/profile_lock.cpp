// The lock file a browser holds in each folder of its profile, read by a
// later start to find where that browser listens. Any text gives a holder
// or none; a holder read is what its writer wrote for it, byte for byte,
// with one line per field and a real process id; and what the writer makes
// of any holder reads back as that holder.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/ProfileLock.h"
#include "tests/fuzz/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    platform::ProfileHolder holder;
    if (platform::decode_profile_holder(raw, holder)) {
        fuzz::check(holder.pid > 0 && holder.pid <= INT_MAX, "a holder without a real process",
                    raw);
        fuzz::check(holder.host.find('\n') == std::string::npos &&
                        holder.socket.find('\n') == std::string::npos,
                    "a field of a holder spans lines", raw);
        fuzz::check(platform::encode_profile_holder(holder) == raw,
                    "a holder was read from a text its writer would not write", raw);
    }

    FuzzedDataProvider in(data, size);
    platform::ProfileHolder written;
    written.host = in.ConsumeRandomLengthString(64);
    written.pid = in.ConsumeIntegralInRange<long long>(1, INT_MAX);
    written.socket = in.ConsumeRemainingBytesAsString();
    platform::ProfileHolder read;
    fuzz::check(platform::decode_profile_holder(platform::encode_profile_holder(written), read),
                "a written holder does not read back");
    const bool host_kept = written.host.find_first_of(std::string("\n\0", 2)) == std::string::npos;
    const bool socket_kept =
        written.socket.find_first_of(std::string("\n\0", 2)) == std::string::npos;
    fuzz::check(read.pid == written.pid, "a written holder reads back another process");
    fuzz::check(read.host == (host_kept ? written.host : ""), "a written host reads back changed",
                read.host);
    fuzz::check(read.socket == (socket_kept ? written.socket : ""),
                "a written socket reads back changed", read.socket);
    return 0;
}
