#include "platform/host_time.h"

#include <algorithm>

namespace {

constexpr std::int64_t TICKS_PER_SECOND = 10000000;
constexpr std::int64_t UNIX_EPOCH_SECONDS = 11644473600;  // 1601-01-01 to 1970-01-01

}  // namespace

FILETIME filetime_from_unix(std::int64_t seconds, long nanoseconds) {
    const std::int64_t ticks = (seconds + UNIX_EPOCH_SECONDS) * TICKS_PER_SECOND + nanoseconds / 100;
    const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0));
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

void unix_from_filetime(const FILETIME& time, std::int64_t& seconds, long& nanoseconds) {
    const auto ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    seconds = ticks / TICKS_PER_SECOND - UNIX_EPOCH_SECONDS;
    nanoseconds = static_cast<long>(ticks % TICKS_PER_SECOND) * 100;
}
