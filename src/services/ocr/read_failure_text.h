#pragma once

#include <QString>

#include <optional>

/// What the user is told when the text of a document could not be read: the file they picked,
/// by name, and the cause in plain words. Advice about Tesseract only when Tesseract is missing.
class ReadFailureText {
public:
    /// What makes `file` unreadable as the kind its name says, judged from the file itself
    /// ("… is a folder", "… is empty", "… is not a PDF", "… is not a picture"); none when it looks
    /// like what it claims to be.
    static std::optional<QString> problemOf(const QString &file);

    /// The explanation of a failed read of `readFile` (the user's file or its vault copy) with
    /// the failure's message `error`, naming `userFile`: the file's own fault when it has one,
    /// else the failure with the vault copy's path replaced by the user's.
    static QString describe(const QString &userFile, const QString &readFile, const QString &error);

    /// Whether the failure says that the OCR program is missing.
    static bool isTesseractMissing(const QString &error);

    /// The advice shown with a failure about a missing OCR program.
    static const QString kTesseractAdvice;
};
