#pragma once

#include <QString>

#include <exception>

/// Texts the tool prints that come from the services the window shares.
namespace CliText {
/// The text without the "Exception: " the window's notices and logs put before an error's
/// message: on a terminal the message is the sentence.
QString plain(const QString &text);
/// The error's message as one plain sentence.
QString error(const std::exception_ptr &error);
} // namespace CliText
