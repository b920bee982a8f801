#pragma once

#include "services/pdf/abandonable_job_runner.h"
#include "services/pdf/preview_image_preparer.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class PdfPageRenderer;

/// Prepares the pages of a preview in the background, in order, at most two at a time, and keeps
/// a small window of decoded pages around the page on screen: the others keep only their state and
/// thumbnail and are prepared again when shown. A picture is one page; a PDF gives one page for
/// each of its pages (up to kMaxPdfPages), known once start() has counted them. Results reach the
/// loader only while it exists (the dialog that owns it is open).
class PreviewPageLoader : public QObject {
    Q_OBJECT
public:
    enum class State { pending, ready, failed };
    static constexpr int kDecodedPagesKept = 5;
    static constexpr int kParallelJobs = 2;
    static constexpr int kThumbnailSide = 96;
    /// A longer PDF shows its first pages; the viewer of the document itself shows them all.
    static constexpr int kMaxPdfPages = 100;

    PreviewPageLoader(QStringList paths, std::shared_ptr<PdfPageRenderer> renderer, AbandonableJobRunner runner,
        QObject *parent = nullptr);

    /// Counts the pages of every file, then starts preparing them (once).
    void start();

    /// Whether the pages are counted: until then there is one entry per file.
    bool pagesKnown() const { return m_pagesKnown; }
    int count() const { return static_cast<int>(m_entries.size()); }
    const QString &path(int index) const { return m_entries.at(static_cast<size_t>(index)).path; }
    /// The file's name, with "page k of n" for a page of a PDF of several pages.
    QString label(int index) const;
    State state(int index) const { return m_entries.at(static_cast<size_t>(index)).state; }
    /// The prepared page, or a null image while it is pending or not kept (ask with request()).
    QImage image(int index) const;
    QImage thumbnail(int index) const { return m_entries.at(static_cast<size_t>(index)).thumbnail; }
    /// Files handled at least once.
    int handledCount() const { return m_handled; }
    bool allHandled() const { return m_handled == count(); }
    int decodedPagesHeld() const { return static_cast<int>(m_decoded.size()); }

    /// The page on screen: its image and its neighbours' are prepared first and kept.
    void setCurrentIndex(int index);

Q_SIGNALS:
    /// The pages are counted; count() is final from now on.
    void pagesCounted();
    /// A page's state, thumbnail or image changed.
    void pageChanged(int index);
    void allHandledChanged();

private:
    struct Entry {
        QString path;
        State state = State::pending;
        QImage thumbnail;
        int pdfPage = 0;
        int pagesInFile = 1;
    };
    /// What counting gives for a file that took longer than the time limit.
    static constexpr int kCountTimedOut = -1;
    void counted(int file, int pages);
    void expand();
    void pump();
    void launch(int index);
    void finished(int index, PreviewImagePreparer::Prepared result);
    void keep(int index, QImage image);
    bool wanted(int index) const;

    std::vector<Entry> m_entries;
    std::shared_ptr<PdfPageRenderer> m_renderer;
    AbandonableJobRunner m_runner;
    bool m_started = false;
    bool m_pagesKnown = false;
    std::vector<int> m_pageCounts;
    int m_filesToCount = 0;
    int m_handled = 0;
    int m_current = 0;
    std::deque<int> m_firstPass;
    std::deque<int> m_urgent;
    std::set<int> m_inFlight;
    std::map<int, QImage> m_decoded;
};
