#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

/// The fields picked out of a document's text (or confirmed by the user). Immutable value.
class ParsedFields {
public:
    struct Fields {
        std::optional<QString> provider;
        std::optional<QString> codeType;
        std::optional<QString> codes;
        std::optional<qint64> amountCents;
        std::optional<QDateTime> detectedDate;
        std::optional<QString> description;
        std::optional<QString> visitName;
        /// What a bill or statement asks the patient to pay (its labelled amount due), in cents.
        std::optional<qint64> amountDueCents;
        /// True when the page could not be read reliably and the fields were left empty.
        std::optional<bool> notRead;
        /// The fields the user corrected after the document was stored (names as in UserField),
        /// sorted; a later reading of the document never replaces them.
        std::optional<QStringList> userFields;
        /// False when no date of service was printed or read and the date is the upload day's.
        std::optional<bool> serviceDateRead;
        bool operator==(const Fields &) const = default;
    };
    /// What copyWith replaces: every field given replaces the old one; none keeps it.
    using Changes = Fields;

    ParsedFields() = default;
    explicit ParsedFields(Fields fields) : m_f(std::move(fields)) { }

    const std::optional<QString> &provider() const { return m_f.provider; }
    const std::optional<QString> &codeType() const { return m_f.codeType; }
    const std::optional<QString> &codes() const { return m_f.codes; }
    const std::optional<qint64> &amountCents() const { return m_f.amountCents; }
    const std::optional<QDateTime> &detectedDate() const { return m_f.detectedDate; }
    const std::optional<QString> &description() const { return m_f.description; }
    const std::optional<QString> &visitName() const { return m_f.visitName; }
    const std::optional<qint64> &amountDueCents() const { return m_f.amountDueCents; }
    bool isNotRead() const { return m_f.notRead.value_or(false); }
    /// The fields the user corrected, sorted; empty when none.
    QStringList userFields() const { return m_f.userFields.value_or(QStringList()); }
    bool isUserField(const QString &name) const { return m_f.userFields && m_f.userFields->contains(name); }
    /// These fields with `names` added to the user's.
    ParsedFields withUserFields(const QStringList &names) const;
    /// A later reading of the same document, with the fields the user corrected kept as this
    /// holds them (and still marked as the user's).
    ParsedFields keepingUserFields(const ParsedFields &reading) const;
    /// False when the date is the upload day's because no date of service was read.
    bool serviceDateRead() const { return m_f.serviceDateRead.value_or(true); }
    const Fields &fields() const { return m_f; }

    ParsedFields copyWith(const Changes &changes) const;

    /// The seven record keys in order, null for absent values; then "amountDueCents", "notRead",
    /// "userFields" and "serviceDateRead" (false) only when set, so that older readers and stored
    /// rows keep their form.
    nlohmann::ordered_json toJson() const;
    /// The compact JSON text of toJson(), as the store keeps it.
    QString toJsonText() const;
    /// Throws AppException when a value has the wrong JSON type, the date does not read, or the
    /// value is not an object. Missing keys and nulls give none.
    static ParsedFields fromJson(const nlohmann::ordered_json &json);
    /// Parses the text first; malformed JSON throws AppException as well.
    static ParsedFields fromJsonText(const QString &text);

    /// YYYY-MM-DDTHH:MM:SS.mmm, with "Z" for UTC times.
    static QString formatDateTime(const QDateTime &dateTime);
    /// Reads an ISO 8601 date or date-time (offsets give UTC, no offset gives local time).
    /// Returns an invalid QDateTime when the text does not read.
    static QDateTime parseDateTime(const QString &text);

    bool operator==(const ParsedFields &) const = default;

private:
    Fields m_f;
};
