#pragma once

#include <QString>

#include <optional>

/// What a stored document is: a bill, or an explanation of benefits from the insurer. Bills are
/// audited; EOBs are what the audit reconciles them against.
enum class DocumentKind { Bill, Eob };

namespace DocumentKinds {

/// "bill" or "eob", as the command line and the JSON output spell them.
inline QString name(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("eob") : QStringLiteral("bill");
}

/// Reads "bill" or "eob" in any case; none for anything else.
inline std::optional<DocumentKind> fromName(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("bill"))
        return DocumentKind::Bill;
    if (t == QLatin1String("eob"))
        return DocumentKind::Eob;
    return std::nullopt;
}

} // namespace DocumentKinds
