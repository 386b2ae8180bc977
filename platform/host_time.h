#pragma once
// Host times (seconds and nanoseconds since 1970) as FILETIME counts (100 ns since 1601) and back.
#include <cstdint>

#include "platform/types.h"

FILETIME filetime_from_unix(std::int64_t seconds, long nanoseconds);
void unix_from_filetime(const FILETIME& time, std::int64_t& seconds, long& nanoseconds);
