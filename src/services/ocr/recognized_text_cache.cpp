/*
 * Least-recently-used cache: a list kept in order of use and a hash from each key to its list
 * node, both changed only under one mutex.
 */
#include "services/ocr/recognized_text_cache.h"

#include <QMutexLocker>

std::optional<RecognizedDocument> RecognizedTextCache::find(const QByteArray &key)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return std::nullopt;
    // splice moves the node to the front without copying it, and the iterator held in the index
    // stays valid.
    m_entries.splice(m_entries.begin(), m_entries, *it);
    return m_entries.front().second;
}

void RecognizedTextCache::store(const QByteArray &key, const RecognizedDocument &text)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        // A key stored again replaces its old entry instead of adding a second one.
        m_entries.erase(*it);
        m_index.erase(it);
    }
    m_entries.emplace_front(key, text);
    m_index.insert(key, m_entries.begin());
    // Evicts from the back, the least recently used: with capacity 64, the 65th distinct key drops
    // the oldest.
    while (m_entries.size() > size_t(m_capacity)) {
        m_index.remove(m_entries.back().first);
        m_entries.pop_back();
    }
}

void RecognizedTextCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_index.clear();
}
