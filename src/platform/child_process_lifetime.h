#pragma once

class QProcess;

/// Ties a child process to this program, so a child never outlives a program that was killed.
namespace ChildProcessLifetime {
/// Call before QProcess::start.
void tieToParent(QProcess &process);
} // namespace ChildProcessLifetime
