#pragma once

#include <QtGlobal>

/// Limits a process puts on itself before it touches untrusted input, so that a runaway parser
/// ends in a clean failure instead of taking the machine with it.
namespace ProcessLimits {
/// Caps the address space of this process; allocations beyond it fail. False when unsupported.
bool limitMemory(qint64 bytes);
/// Caps the processor time of this process; the system ends it beyond that. False when unsupported.
bool limitCpuSeconds(int seconds);
/// Ends this process when the process that started it goes away. False when unsupported.
bool endWithParent();
} // namespace ProcessLimits
