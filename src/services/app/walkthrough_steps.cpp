/*
 * Tags controls with a string property naming their walkthrough step, and lists the steps in order
 * with the key that finds each step's control. Each key is a function-local static built on first
 * call, so the key pointers held in the step list stay valid for the rest of the program.
 */
#include "services/app/walkthrough_steps.h"

#include <QVariant>

void WalkthroughKey::attachTo(QObject *control) const
{
    // A control holds one label under kPropertyName; attaching another key replaces the earlier
    // label.
    control->setProperty(kPropertyName, m_label);
}

bool WalkthroughKey::isAttachedTo(const QObject *control) const
{
    // A null control counts as not attached; otherwise the stored property must equal this key's
    // label exactly.
    return control && control->property(kPropertyName).toString() == m_label;
}

// Each expansion defines one accessor returning the same key object on every call.
#define TALLYWICK_WALKTHROUGH_KEY(name, label)                                                                         \
    const WalkthroughKey &WalkthroughSteps::name()                                                                     \
    {                                                                                                                  \
        static const WalkthroughKey key(QStringLiteral(label));                                                        \
        return key;                                                                                                    \
    }

TALLYWICK_WALKTHROUGH_KEY(sidebarKey, "walkthrough_sidebar")
TALLYWICK_WALKTHROUGH_KEY(uploadCardKey, "walkthrough_upload_card")
TALLYWICK_WALKTHROUGH_KEY(fileCardKey, "walkthrough_file_card")
TALLYWICK_WALKTHROUGH_KEY(dateFilterKey, "walkthrough_date_filter")
TALLYWICK_WALKTHROUGH_KEY(runAuditButtonKey, "walkthrough_run_audit")
TALLYWICK_WALKTHROUGH_KEY(firstFlagCardKey, "walkthrough_first_flag")
TALLYWICK_WALKTHROUGH_KEY(exportReportButtonKey, "walkthrough_export")
TALLYWICK_WALKTHROUGH_KEY(notificationBellKey, "walkthrough_notifications")

#undef TALLYWICK_WALKTHROUGH_KEY

const QList<WalkthroughStep> &WalkthroughSteps::steps()
{
    // Step ids differ from the key labels; this list order is the order of the walkthrough.
    static const QList<WalkthroughStep> s_steps {
        {QStringLiteral("sidebar"), &sidebarKey()},
        {QStringLiteral("upload_card"), &uploadCardKey()},
        {QStringLiteral("file_cards"), &fileCardKey()},
        {QStringLiteral("date_filter"), &dateFilterKey()},
        {QStringLiteral("run_audit"), &runAuditButtonKey()},
        {QStringLiteral("flags"), &firstFlagCardKey()},
        {QStringLiteral("export"), &exportReportButtonKey()},
        {QStringLiteral("notifications"), &notificationBellKey()},
    };
    return s_steps;
}

std::optional<WalkthroughStep> WalkthroughSteps::getStepById(const QString &id)
{
    // Linear search in list order; the first step with the id wins, and the returned copy still
    // points at the shared static key.
    for (const auto &step : steps())
        if (step.id == id)
            return step;
    return std::nullopt;
}
