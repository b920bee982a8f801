/*
 * Checks HugePageAllocation::settingFor. It returns the GLIBC_TUNABLES name and a value that adds
 * glibc.malloc.hugetlb=1 after any tunables already set, joined by ':'. It returns nothing when
 * glibc.malloc.hugetlb is already named. Each case runs as its own parameterized test, named after
 * Case::name.
 */
#include "platform/huge_page_allocation.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

namespace {

struct Case {
    const char *name;
    QString tunables; // the variable's value before; empty: not set
    std::optional<QString> expected;
};

// Lets gtest print a case by its name instead of a byte dump.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class HugePageAllocationTest : public ::testing::TestWithParam<Case> { };

TEST_P(HugePageAllocationTest, SettingKeepsWhatIsThereAndNeverOverridesTheUsersChoice)
{
    const Case &c = GetParam();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    // An empty tunables string means the variable is left out entirely, not set to empty; PATH is
    // there so an unrelated variable is present.
    if (!c.tunables.isEmpty())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), c.tunables);
    const auto setting = HugePageAllocation::settingFor(environment);
    ASSERT_EQ(setting.has_value(), c.expected.has_value());
    if (setting) {
        EXPECT_EQ(setting->first, QStringLiteral("GLIBC_TUNABLES"));
        EXPECT_EQ(setting->second, *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HugePageAllocationTest,
    ::testing::Values(Case {"NotSet", {}, QStringLiteral("glibc.malloc.hugetlb=1")},
        Case {"OtherTunablesKept", QStringLiteral("glibc.malloc.arena_max=2"),
            QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")},
        Case {"UserTurnedItOff", QStringLiteral("glibc.malloc.hugetlb=0"), std::nullopt},
        Case {
            "UserChoseItAmongOthers", QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"), std::nullopt}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
