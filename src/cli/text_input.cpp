#include "cli/text_input.h"

#include "base/app_exception.h"

#include <QFile>

#include <cstdio>

QByteArray readTextInput(const QStringList &args)
{
    QFile in;
    if (args.isEmpty()) {
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read standard input: ") + in.errorString());
    } else {
        in.setFileName(args.first());
        if (!in.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file: ") + args.first() + QStringLiteral(" (")
                + in.errorString() + QStringLiteral(")"));
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Cannot read file: ") + in.fileName() + QStringLiteral(" (")
            + in.errorString() + QStringLiteral(")"));
    return bytes;
}
