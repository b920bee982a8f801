#pragma once

#include <QByteArray>
#include <QStringList>

/// The bytes of the file named by the first argument, or of standard input without one.
/// Throws AppException "Cannot read file: …" / "Cannot read standard input: …".
QByteArray readTextInput(const QStringList &args);
