#pragma once

#include "base/app_exception.h"
#include "base/stop_signal.h"

#include <functional>
#include <memory>

/// What a caller of text extraction hears about a long document, and how it stops one.
struct OcrProgress {
    /// Recognition of a PDF reached page `page` of `pageCount` (called before each page).
    std::function<void(int page, int pageCount)> onPage;
    /// Asked before each page; true stops the document with OcrCancelled.
    std::function<bool()> isCancelled;
    /// Stopping it ends the document at once: a running Tesseract is killed, a waiting one never
    /// starts, and the document ends with OcrCancelled.
    std::shared_ptr<StopSignal> stop;

    bool cancelled() const { return (stop && stop->isStopped()) || (isCancelled && isCancelled()); }
};

/// Text extraction stopped because the caller asked it to.
class OcrCancelled : public AppException {
public:
    OcrCancelled() : AppException(QStringLiteral("Cancelled")) { }
    /// Whether the exception is an OcrCancelled.
    static bool is(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const OcrCancelled &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};
