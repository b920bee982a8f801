#pragma once

#include <QByteArray>
#include <QStringList>

/// The bytes of the file named by the first argument, or of standard input without one.
/// Throws AppException "Cannot read file: …" / "Cannot read standard input: …", and when the bytes
/// are a PDF, a picture or anything else that is not UTF-8 text.
QByteArray readTextInput(const QStringList &args);
