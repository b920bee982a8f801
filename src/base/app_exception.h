#pragma once

#include <QString>

#include <exception>
#include <string>

/// A failure that carries a message for the user. Shown and logged as "Exception: " + message.
class AppException : public std::exception {
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) { }

    const QString &message() const noexcept { return m_message; }
    /// The form in which every failure is shown and logged.
    QString displayText() const { return QStringLiteral("Exception: ") + m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

/// "Exception: " + message for any exception caught as std::exception_ptr.
QString exceptionDisplayText(const std::exception_ptr &error);
/// The bare message of an exception (AppException's message, what() for others).
QString exceptionMessage(const std::exception_ptr &error);
