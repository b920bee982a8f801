#pragma once

#include "base/app_exception.h"

/// An engine error; the message is the engine's text (never the statement, which may hold the key).
class SqlException : public AppException {
public:
    SqlException(QString message, int code) : AppException(std::move(message)), m_code(code) { }
    /// The engine's extended result code (0 for integrity errors raised before the engine).
    int code() const noexcept { return m_code; }
    bool isBusyOrLocked() const noexcept { return (m_code & 0xff) == 5 || (m_code & 0xff) == 6; }

private:
    int m_code;
};
