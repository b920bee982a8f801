#pragma once

#include "database/daos/home_figures.h"
#include "models/document_kind.h"
#include "models/flag_type_table.h"

#include <QDateTime>
#include <QString>

#include <vector>

/// The dashboard home's figures, arranged for showing: findings gravest first with their
/// severity, severities totalled, recent documents as list items.
struct HomeSummary {
    struct Finding {
        FlagTypeInfo type;
        qint64 count = 0;
    };
    struct SeverityCount {
        QString severity;
        qint64 count = 0;
    };
    struct Recent {
        QString itemId; // as My items knows it: the bill id, or "eob-" + the EOB id
        QString name;
        DocumentKind kind = DocumentKind::Bill;
        QDateTime importedAt;
    };

    HomeFigures figures;
    /// Critical types first, then Warning, Moderate and any other severity; within one severity
    /// known types in the table's order, then any other stored type by its text; types without
    /// findings are left out.
    std::vector<Finding> findings;
    /// Critical, Warning, Moderate, then any other severity; severities without findings left out.
    std::vector<SeverityCount> severities;
    qint64 totalFindings = 0;
    std::vector<Recent> recent;

    bool hasAudit() const { return figures.lastAuditAt.has_value(); }
    qint64 documents() const { return figures.bills + figures.eobs; }
    /// The first steps are done: a bill, an EOB and an audit.
    bool firstStepsDone() const { return figures.bills > 0 && figures.eobs > 0 && hasAudit(); }
    /// What the bills ask beyond what the EOBs say is owed; zero when they ask no more or when
    /// no bill carries its amount due.
    qint64 askedBeyondOwedCents() const;
};
