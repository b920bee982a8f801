#include "services/documents/file_item_sorter.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

/// Milliseconds since 1970 of an upload time. Converting a local time asks the C library, which
/// looks at the system's zone file on every call; within one local day without an offset change
/// the offset is taken once per day instead.
class InstantKeys {
public:
    qint64 key(const QDateTime &dt)
    {
        if (!dt.isValid())
            return std::numeric_limits<qint64>::min();
        if (dt.timeSpec() != Qt::LocalTime)
            return dt.toMSecsSinceEpoch();
        const QDate day = dt.date();
        auto it = m_dayOffsets.constFind(day.toJulianDay());
        if (it == m_dayOffsets.constEnd())
            it = m_dayOffsets.insert(day.toJulianDay(), steadyOffset(day));
        if (!*it)
            return dt.toMSecsSinceEpoch();
        return wallClock(day, dt.time()) - **it;
    }

private:
    static qint64 wallClock(const QDate &day, const QTime &time)
    {
        return day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    }
    /// The local offset of a day (ms), or none when it differs between the day's first and last
    /// moment (a zone change that day) or a moment of the day does not exist.
    static std::optional<qint64> steadyOffset(const QDate &day)
    {
        const QTime first(0, 0), last(23, 59, 59, 999);
        const QDateTime a(day, first, Qt::LocalTime), b(day, last, Qt::LocalTime);
        if (!a.isValid() || !b.isValid() || a.time() != first || b.time() != last)
            return std::nullopt;
        const qint64 offsetA = wallClock(day, first) - a.toMSecsSinceEpoch();
        const qint64 offsetB = wallClock(day, last) - b.toMSecsSinceEpoch();
        if (offsetA != offsetB)
            return std::nullopt;
        return offsetA;
    }
    QHash<qint64, std::optional<qint64>> m_dayOffsets;
};

} // namespace

QList<FileItem> FileItemSorter::sorted(const QList<FileItem> &items, const QString &sortKey)
{
    enum class By { Views, Upload, Service };
    By by = By::Upload;
    bool descending = true;
    if (sortKey == QLatin1String("views_desc")) {
        by = By::Views;
    } else if (sortKey == QLatin1String("upload_date_asc") || sortKey == QLatin1String("date_asc")) {
        descending = false;
    } else if (sortKey == QLatin1String("service_date_desc")) {
        by = By::Service;
    } else if (sortKey == QLatin1String("service_date_asc")) {
        by = By::Service;
        descending = false;
    }

    // One key per item, computed once: turning a local date-time into an instant is the costly
    // part of a comparison.
    struct Keyed {
        qint64 key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    InstantKeys instants;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FileItem &item = items.at(i);
        qint64 key = std::numeric_limits<qint64>::min();
        switch (by) {
        case By::Views:
            key = item.views();
            break;
        case By::Upload:
            key = instants.key(item.uploadDate());
            break;
        case By::Service:
            if (item.serviceDate().isValid())
                key = item.serviceDate().toJulianDay();
            break;
        }
        keyed.push_back({key, i});
    }
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return descending ? a.key > b.key : a.key < b.key;
        return a.index < b.index;
    });
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : keyed)
        sorted.append(items.at(k.index));
    return sorted;
}
