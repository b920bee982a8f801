/*
 * Turns a caught exception pointer into text: an AppException's own message, another
 * std::exception's what() read as UTF-8, anything else as "Unknown error", and an empty pointer as
 * empty text.
 */
#include "base/app_exception.h"

QString exceptionMessage(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString exceptionDisplayText(const std::exception_ptr &error)
{
    // The same prefix as AppException::displayText, so every failure reads alike.
    return QStringLiteral("Exception: ") + exceptionMessage(error);
}
