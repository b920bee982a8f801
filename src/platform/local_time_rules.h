#pragma once

/// The C library's local time rules, read once per process.
namespace LocalTimeRules {
/// Without TZ, glibc looks at /etc/localtime again (a stat call) for every conversion to local
/// time, and an audit converts hundreds of thousands of dates: TZ is pointed at that same file,
/// which glibc then reads once. Qt reads ":/etc/localtime" as the system's zone, as before. A
/// TZ the user set is kept. Call first in main(), before any thread starts.
void readOnce();
} // namespace LocalTimeRules
