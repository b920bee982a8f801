#include "ui/viewer/preview_page_loader.h"

#include "base/debug_log.h"
#include "services/pdf/pdf_page_renderer.h"

#include <QFuture>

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
    for (int i = 0; i < count(); ++i)
        m_firstPass.push_back(i);
    pump();
}

QImage PreviewPageLoader::image(int index) const
{
    const auto it = m_decoded.find(index);
    return it == m_decoded.end() ? QImage() : it->second;
}

bool PreviewPageLoader::wanted(int index) const
{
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
    if (!m_started)
        return;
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
    const QString path = m_entries[static_cast<size_t>(index)].path;
    std::shared_ptr<PdfPageRenderer> renderer = m_renderer;
    const bool needThumbnail = m_entries[static_cast<size_t>(index)].state == State::pending;
    PreviewImagePreparer::Prepared timedOut;
    timedOut.timedOut = true;
    timedOut.error = QStringLiteral("preparing the file took longer than %1 ms").arg(m_runner.timeLimit().count());
    QFuture<PreviewImagePreparer::Prepared> future = m_runner.run<PreviewImagePreparer::Prepared>(
        [path, renderer, needThumbnail] {
            return PreviewImagePreparer::prepare(path, *renderer, needThumbnail ? kThumbnailSide : 0);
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
    const bool firstTime = entry.state == State::pending;
    if (result.ok) {
        entry.state = State::ready;
        if (!result.thumbnail.isNull())
            entry.thumbnail = std::move(result.thumbnail);
        if (wanted(index) || static_cast<int>(m_decoded.size()) < kDecodedPagesKept)
            keep(index, std::move(result.image));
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
    while (static_cast<int>(m_decoded.size()) > kDecodedPagesKept) {
        auto farthest = m_decoded.begin();
        for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
            if (std::abs(it->first - m_current) > std::abs(farthest->first - m_current))
                farthest = it;
        }
        m_decoded.erase(farthest);
    }
}
