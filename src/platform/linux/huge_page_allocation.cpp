#include "platform/huge_page_allocation.h"

std::optional<std::pair<QString, QString>> HugePageAllocation::settingFor(const QProcessEnvironment &environment)
{
    // glibc reads its tunables once at start; older versions ignore names they do not know, and
    // a system without transparent huge pages ignores the advice.
    const QString name = QStringLiteral("GLIBC_TUNABLES");
    const QString current = environment.value(name);
    if (current.contains(QLatin1String("glibc.malloc.hugetlb")))
        return std::nullopt;
    const QString setting = QStringLiteral("glibc.malloc.hugetlb=1");
    return std::pair {name, current.isEmpty() ? setting : QString(current + QLatin1Char(':') + setting)};
}
