#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <utility>

/// Child processes that fill large buffers (a rendered page, a recognition model) spend much of
/// their start in page faults; an allocator that backs its memory with huge pages takes a small
/// fraction of them.
namespace HugePageAllocation {
/// The variable and value to put into a child's `environment` so that its allocator uses huge
/// pages where the system offers them; none where there is no such setting, or where the
/// environment already decides it (the user's choice wins).
std::optional<std::pair<QString, QString>> settingFor(const QProcessEnvironment &environment);
} // namespace HugePageAllocation
