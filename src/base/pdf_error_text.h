#pragma once

// Header only, for the targets that link Qt's PDF module: the render worker process links this
// folder's headers but not the base library.

#include <QPdfDocument>
#include <QString>

#include <array>

/// Why the PDF engine could not open a document, in the words every reader of PDFs uses.
class PdfErrorText {
public:
    /// The reason as the end of a sentence about the file ("it is not a PDF or it is damaged"):
    /// what the render worker answers and what documents that cannot be read report.
    static QString reason(QPdfDocument::Error error) { return QString::fromLatin1(entry(error).reason); }

    /// The reason in the viewers' shorter words ("invalid file format"), shown after "Failed to
    /// load PDF: ".
    static QString viewerText(QPdfDocument::Error error) { return QString::fromLatin1(entry(error).viewer); }

    /// A reason() turned into its viewerText(); any other text is returned as it is.
    static QString viewerTextOfReason(const QString &reason)
    {
        for (const Entry &e : entries())
            if (reason == QLatin1String(e.reason))
                return QString::fromLatin1(e.viewer);
        return reason;
    }

private:
    struct Entry {
        QPdfDocument::Error error;
        const char *reason;
        const char *viewer;
    };
    static const std::array<Entry, 7> &entries()
    {
        static const std::array<Entry, 7> table {{
            {QPdfDocument::Error::None, "no error", "no error"},
            {QPdfDocument::Error::DataNotYetAvailable, "the file is incomplete", "data not yet available"},
            {QPdfDocument::Error::FileNotFound, "the file cannot be opened", "file cannot be opened"},
            {QPdfDocument::Error::InvalidFileFormat, "it is not a PDF or it is damaged", "invalid file format"},
            {QPdfDocument::Error::IncorrectPassword, "it is protected by a password",
                "the document is password protected"},
            {QPdfDocument::Error::UnsupportedSecurityScheme, "its encryption is not supported",
                "unsupported security scheme"},
            {QPdfDocument::Error::Unknown, "unknown error", "unknown error"},
        }};
        return table;
    }
    static const Entry &entry(QPdfDocument::Error error)
    {
        for (const Entry &e : entries())
            if (e.error == error)
                return e;
        return entries().back();
    }
};
