/*
 * Turns a list of files into one entry for each shown page and prepares those pages on an
 * AbandonableJobRunner. start() counts the pages of every file in parallel, and when the last
 * count arrives expand() rebuilds m_entries page by page, queues every pending page in m_firstPass
 * and calls pump(). pump() keeps up to kParallelJobs jobs running and takes m_urgent (pages near
 * the current one) before m_firstPass. finished() records each result and pumps again, and keep()
 * trims m_decoded to the pages nearest m_current.
 */
#include "ui/viewer/preview_page_loader.h"

#include "base/debug_log.h"
#include "services/pdf/pdf_page_renderer.h"

#include <QFileInfo>
#include <QFuture>

#include <algorithm>
#include <cstdlib>

PreviewPageLoader::PreviewPageLoader(
    QStringList paths, std::shared_ptr<PdfPageRenderer> renderer, AbandonableJobRunner runner, QObject *parent)
    : QObject(parent), m_renderer(std::move(renderer)), m_runner(runner)
{
    m_entries.reserve(static_cast<size_t>(paths.size()));
    for (QString &p : paths)
        m_entries.push_back(Entry {std::move(p), State::pending, {}});
}

void PreviewPageLoader::start()
{
    if (m_started)
        return;
    m_started = true;
    m_filesToCount = count();
    m_pageCounts.assign(m_entries.size(), 1);
    // With no paths there is nothing to count, so expand() runs at once and emits pagesCounted()
    // with count() still zero.
    if (m_filesToCount == 0) {
        expand();
        return;
    }
    // Counting only opens each PDF (pictures are told apart by their first bytes), so every file
    // is counted at once.
    std::shared_ptr<PdfPageRenderer> renderer = m_renderer;
    for (int i = 0; i < count(); ++i) {
        const QString path = m_entries[static_cast<size_t>(i)].path;
        // A job that passes the runner's limit yields kCountTimedOut. The continuation runs on
        // this object's thread, and `i` still indexes files because m_entries is not expanded
        // until every count is in.
        QFuture<int> future = m_runner.run<int>(
            [path, renderer] { return PreviewImagePreparer::pagesToShow(path, *renderer); }, kCountTimedOut);
        future.then(this, [this, i](int pages) { counted(i, pages); });
    }
}

void PreviewPageLoader::counted(int file, int pages)
{
    m_pageCounts[static_cast<size_t>(file)] = pages;
    // Whichever count arrives last, in any order, triggers the single call to expand().
    if (--m_filesToCount == 0)
        expand();
}

void PreviewPageLoader::expand()
{
    std::vector<Entry> files;
    // The per-file entries are moved aside so that m_entries can be refilled; from here on,
    // indices refer to pages, not files.
    files.swap(m_entries);
    for (size_t f = 0; f < files.size(); ++f) {
        const int pages = m_pageCounts[f];
        if (pages == kCountTimedOut) {
            // A document that cannot even be opened in time is not tried again page by page.
            DebugLog::write(QStringLiteral("❌ Error loading image ") + files[f].path
                + QStringLiteral(": opening the file took longer than %1 ms").arg(m_runner.timeLimit().count()));
            DebugLog::write(QStringLiteral("Stack trace: PreviewPageLoader::start <- AbandonableJobRunner::run"));
            // A timed-out file becomes one failed entry and is counted as handled now, because no
            // job will ever run for it.
            m_entries.push_back(Entry {files[f].path, State::failed, {}, 0, 1});
            ++m_handled;
            continue;
        }
        // A 250-page PDF gives entries for pages 0 to 99, each keeping 250 as pagesInFile. A file
        // counted at 0 pages gets no entry.
        for (int page = 0; page < std::min(pages, kMaxPdfPages); ++page)
            m_entries.push_back(Entry {files[f].path, State::pending, {}, page, pages});
    }
    for (int i = 0; i < count(); ++i) {
        if (m_entries[static_cast<size_t>(i)].state == State::pending)
            m_firstPass.push_back(i);
    }
    m_pagesKnown = true;
    Q_EMIT pagesCounted();
    // This fires only when every entry already failed at counting: two files that both timed out
    // give m_handled 2 == count() 2. An empty list never emits it.
    if (count() > 0 && allHandled())
        Q_EMIT allHandledChanged();
    pump();
}

QString PreviewPageLoader::label(int index) const
{
    const Entry &entry = m_entries.at(static_cast<size_t>(index));
    const QString name = QFileInfo(entry.path).fileName();
    // Pictures, single-page PDFs and files that failed at counting (pagesInFile 1) show only their
    // name.
    if (entry.pagesInFile < 2)
        return name;
    // Pages are shown from 1: pdfPage 2 of a 7-page file reads "name, page 3 of 7".
    return QStringLiteral("%1, page %2 of %3").arg(name).arg(entry.pdfPage + 1).arg(entry.pagesInFile);
}

QImage PreviewPageLoader::image(int index) const
{
    const auto it = m_decoded.find(index);
    return it == m_decoded.end() ? QImage() : it->second;
}

bool PreviewPageLoader::wanted(int index) const
{
    // With kDecodedPagesKept at 5 the window is the current page ±2, so from page 10 the wanted
    // pages are 8 to 12.
    return std::abs(index - m_current) <= kDecodedPagesKept / 2;
}

void PreviewPageLoader::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_current = index;
    // Drop what is now out of the window; fetch what came into it (the page itself first).
    for (auto it = m_decoded.begin(); it != m_decoded.end();)
        it = wanted(it->first) ? std::next(it) : m_decoded.erase(it);
    // Before expansion the indices still name files, so only m_current and the trimming apply.
    if (!m_pagesKnown)
        return;
    // Queued in the order current, next, previous. Only ready pages are queued here, because
    // pending ones are still waiting in m_firstPass.
    for (int i : {index, index + 1, index - 1}) {
        if (i < 0 || i >= count() || m_entries[static_cast<size_t>(i)].state != State::ready || m_decoded.count(i)
            || m_inFlight.count(i))
            continue;
        m_urgent.push_back(i);
    }
    pump();
}

void PreviewPageLoader::pump()
{
    while (static_cast<int>(m_inFlight.size()) < kParallelJobs) {
        int next = -1;
        // Urgent pages are checked again when taken, since the current page may have moved on
        // since they were queued.
        while (next < 0 && !m_urgent.empty()) {
            const int i = m_urgent.front();
            m_urgent.pop_front();
            if (wanted(i) && !m_decoded.count(i) && !m_inFlight.count(i))
                next = i;
        }
        while (next < 0 && !m_firstPass.empty()) {
            const int i = m_firstPass.front();
            m_firstPass.pop_front();
            if (!m_inFlight.count(i))
                next = i;
        }
        if (next < 0)
            return;
        launch(next);
    }
}

void PreviewPageLoader::launch(int index)
{
    m_inFlight.insert(index);
    const Entry &entry = m_entries[static_cast<size_t>(index)];
    const QString path = entry.path;
    const int pdfPage = entry.pdfPage;
    std::shared_ptr<PdfPageRenderer> renderer = m_renderer;
    // A pending page still needs its thumbnail; a ready page prepared again for its image asks for
    // thumbnail side 0.
    const bool needThumbnail = entry.state == State::pending;
    // The first pass over the later pages of a PDF makes only their thumbnails; a page is rendered
    // whole when it comes near the page on screen.
    const bool thumbnailOnly = needThumbnail && pdfPage > 0 && !wanted(index);
    // This is the value the runner yields in place of a job that passes the time limit.
    PreviewImagePreparer::Prepared timedOut;
    timedOut.timedOut = true;
    timedOut.error = QStringLiteral("preparing the file took longer than %1 ms").arg(m_runner.timeLimit().count());
    QFuture<PreviewImagePreparer::Prepared> future = m_runner.run<PreviewImagePreparer::Prepared>(
        [path, pdfPage, renderer, needThumbnail, thumbnailOnly] {
            return PreviewImagePreparer::prepare(
                path, *renderer, needThumbnail ? kThumbnailSide : 0, pdfPage, thumbnailOnly);
        },
        timedOut);
    future.then(this, [this, index](PreviewImagePreparer::Prepared result) { finished(index, std::move(result)); });
}

void PreviewPageLoader::finished(int index, PreviewImagePreparer::Prepared result)
{
    m_inFlight.erase(index);
    Entry &entry = m_entries[static_cast<size_t>(index)];
    if (result.timedOut) {
        DebugLog::write(QStringLiteral("❌ Error loading image ") + entry.path + QStringLiteral(": ") + result.error);
        DebugLog::write(QStringLiteral("Stack trace: PreviewPageLoader::launch <- AbandonableJobRunner::run"));
    }
    // m_handled counts each page once, on its first result, even though pages are prepared again
    // later.
    const bool firstTime = entry.state == State::pending;
    if (result.ok) {
        entry.state = State::ready;
        if (!result.thumbnail.isNull())
            entry.thumbnail = std::move(result.thumbnail);
        if (result.image.isNull()) {
            // Only the thumbnail was made; the page came near the screen since.
            if (wanted(index))
                m_urgent.push_back(index);
        } else if (wanted(index) || static_cast<int>(m_decoded.size()) < kDecodedPagesKept) {
            keep(index, std::move(result.image));
        }
    } else {
        // A file that vanished or broke since its first preparation fails from now on.
        entry.state = State::failed;
        entry.thumbnail = {};
        m_decoded.erase(index);
    }
    if (firstTime)
        ++m_handled;
    Q_EMIT pageChanged(index);
    if (firstTime && allHandled())
        Q_EMIT allHandledChanged();
    pump();
}

void PreviewPageLoader::keep(int index, QImage image)
{
    m_decoded[index] = std::move(image);
    // For a tie in distance, the lowest index is evicted, because the comparison is strict. With
    // m_current 5 holding 3 to 8, page 8 (distance 3) goes. The image just added can be the one
    // evicted.
    while (static_cast<int>(m_decoded.size()) > kDecodedPagesKept) {
        auto farthest = m_decoded.begin();
        for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
            if (std::abs(it->first - m_current) > std::abs(farthest->first - m_current))
                farthest = it;
        }
        m_decoded.erase(farthest);
    }
}
