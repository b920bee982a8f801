/*
 * Strips the "Exception: " prefix from texts and error messages before the tool prints them.
 */
#include "cli/cli_text.h"

#include "base/app_exception.h"

QString CliText::plain(const QString &text)
{
    QString out = text;
    // Every occurrence is removed, not only a leading one.
    out.remove(QStringLiteral("Exception: "));
    return out;
}

QString CliText::error(const std::exception_ptr &error)
{
    return plain(exceptionMessage(error));
}
