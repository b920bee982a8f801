#pragma once

#include "models/document_kind.h"

#include <QString>

/// Tells an explanation of benefits from a bill by what its text says. An EOB names itself
/// ("Explanation of Benefits", "This is not a bill", a remittance advice), or at least shows two of the insurer's
/// columns (allowed, plan paid, patient responsibility) without asking for payment; anything else
/// is a bill. Stateless; never fails.
class DocumentKindRecognizer {
public:
    DocumentKind recognise(const QString &text) const;

    /// The signals recognise() weighs, for logs and tests.
    struct Signals {
        bool namesItself = false; // "Explanation of Benefits" / "This is not a bill"
        int insurerColumns = 0; // allowed, plan paid, patient responsibility (0 to 3)
        bool asksForPayment = false; // "amount due", "please remit", "pay this amount" ...
    };
    Signals signalsIn(const QString &text) const;
};
