#pragma once

#include "services/audit/audit_service.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

/// Local midnights of many dates, with one time-zone lookup per distinct date: the audit compares
/// dates by the time elapsed between their midnights.
class MidnightCache {
public:
    static constexpr qint64 kDayMs = 86400000;
    static constexpr qint64 kWindowDays = 3;

    qint64 operator()(const QDate &date)
    {
        const qint64 jd = date.toJulianDay();
        auto it = m_ms.constFind(jd);
        if (it != m_ms.constEnd())
            return *it;
        const qint64 ms = midnightMs(date);
        m_ms.insert(jd, ms);
        return ms;
    }
    /// The midnight of a visit date text; none when the text is no date.
    std::optional<qint64> parse(const QString &text)
    {
        const auto date = AuditService::_parseDate(text);
        if (!date)
            return std::nullopt;
        return (*this)(*date);
    }

    static qint64 midnightMs(const QDate &date) { return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch(); }
    /// Within the window when the whole days elapsed, truncated toward zero, are at most three.
    static bool withinWindow(qint64 aMs, qint64 bMs)
    {
        const qint64 diff = bMs - aMs;
        return (diff < 0 ? -diff : diff) / kDayMs <= kWindowDays;
    }

private:
    QHash<qint64, qint64> m_ms;
};
