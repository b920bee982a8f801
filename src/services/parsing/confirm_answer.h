#pragma once

#include "models/document_kind.h"
#include "models/parsed_fields.h"

/// What the confirm dialog answers: the fields the user accepted and the kind of document they
/// said it is.
struct ConfirmAnswer {
    ParsedFields fields;
    DocumentKind kind = DocumentKind::Bill;
    bool operator==(const ConfirmAnswer &) const = default;
};
