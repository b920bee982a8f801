#pragma once

#include <QString>

#include <optional>
#include <variant>

/// A value bound to or read from a statement: NULL, a 64-bit integer, a real or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

inline SqlValue sqlNull()
{
    return std::monostate {};
}

template <typename T> SqlValue toSqlValue(const std::optional<T> &v)
{
    if (!v)
        return std::monostate {};
    return SqlValue(*v);
}
inline SqlValue toSqlValue(qint64 v)
{
    return v;
}
inline SqlValue toSqlValue(double v)
{
    return v;
}
inline SqlValue toSqlValue(const QString &v)
{
    return v;
}
