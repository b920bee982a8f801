#include "platform/huge_page_allocation.h"

// Large pages need a privilege ordinary users lack; the default allocator stays.
std::optional<std::pair<QString, QString>> HugePageAllocation::settingFor(const QProcessEnvironment &)
{
    return std::nullopt;
}
