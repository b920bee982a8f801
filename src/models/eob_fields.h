#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

/// One service of an explanation of benefits, as its table lists it. Amounts in cents.
struct EobLine {
    std::optional<QDate> date;
    std::optional<QString> code;
    std::optional<QString> description;
    std::optional<qint64> billedCents;
    std::optional<qint64> allowedCents;
    std::optional<qint64> paidCents;
    std::optional<qint64> patientResponsibilityCents;
    // The parts of the patient's share, where the table prints them.
    std::optional<qint64> deductibleCents;
    std::optional<qint64> copayCents;
    std::optional<qint64> coinsuranceCents;
    std::optional<qint64> notCoveredCents;
    /// True when the patient's share was not printed but added up from the parts above.
    bool patientResponsibilityDerived = false;
    /// The remark or reason code as printed for the line (e.g. "N130 Not covered").
    std::optional<QString> remark;
    /// The line's status as printed ("denied", "paid", "pending"), lower case.
    std::optional<QString> status;
    /// True when the figures as read fail the checks every EOB line meets (billed ≥ allowed ≥ plan
    /// paid; allowed − plan paid = the patient's share): kept as read, to be looked at.
    bool uncertain = false;
    bool operator==(const EobLine &) const = default;
};

/// The fields of an explanation of benefits: who treated, when, who paid what. Amounts in cents;
/// each field is none when the document did not say it.
struct EobFields {
    std::optional<QString> provider;
    std::optional<QDate> serviceDate;
    std::optional<QString> payer;
    std::optional<qint64> amountBilledCents;
    std::optional<qint64> allowedCents;
    std::optional<qint64> planPaidCents;
    std::optional<qint64> patientResponsibilityCents;
    std::optional<QString> claimNumber;
    /// True when the claim's patient share was not printed but added up from its parts.
    bool patientResponsibilityDerived = false;
    /// The claim's status and remark as printed (e.g. "denied", "Claim denied: not medically necessary").
    std::optional<QString> claimStatus;
    std::optional<QString> remark;
    /// The last day to appeal, when the document prints one.
    std::optional<QDate> appealDeadline;
    QList<EobLine> lines;
    bool operator==(const EobFields &) const = default;

    /// The structured form kept in eobs_local.structured_lines_json: an object with "provider",
    /// "totalAmount" (the amount billed in dollars, so that it compares like with like with a
    /// bill's amount) and "lines" (objects with "payer", "date", "allowed", "paid",
    /// "patient_responsibility" in cents, plus "code", "description" and "billed"), followed by
    /// the other fields. Lines may also carry "deductible", "copay", "coinsurance", "not_covered"
    /// (cents), "patient_responsibility_derived", "remark" and "status"; the claim "claimStatus",
    /// "remark", "appealDeadline" and "patientResponsibilityDerived": each written only when set,
    /// so that stored rows of older versions read the same. A document without a service table gets one line from its
    /// totals, marked "summary", so that reports show what it paid.
    nlohmann::ordered_json toJson() const;
    /// Reads toJson()'s form back; keys that are missing or of the wrong type give none, summary
    /// lines are not read as services. Never throws.
    static EobFields fromJson(const nlohmann::ordered_json &json);
    /// The form's "totalAmount" (dollars) in cents, rounded to the nearest cent; none when it is
    /// missing or not a number.
    static std::optional<qint64> totalAmountCents(const nlohmann::ordered_json &json);

    /// Sum of a per-line amount; none when no line has it.
    std::optional<qint64> linesTotal(std::optional<qint64> EobLine::*member) const;
};
