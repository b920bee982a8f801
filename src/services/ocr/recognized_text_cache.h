#pragma once

#include "models/recognized_document.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <list>
#include <optional>
#include <utility>

/// Recognised texts of recent documents, keyed by their bytes (and how they were read): the
/// upload pipeline recognises a picked file and then its byte-identical vault copy. Keeps the
/// most recently used `capacity` texts. Safe to use from several threads.
class RecognizedTextCache {
public:
    explicit RecognizedTextCache(int capacity) : m_capacity(capacity) { }

    std::optional<RecognizedDocument> find(const QByteArray &key);
    void store(const QByteArray &key, const RecognizedDocument &text);
    void clear();

private:
    using Entries = std::list<std::pair<QByteArray, RecognizedDocument>>;
    const int m_capacity;
    QMutex m_mutex;
    Entries m_entries; // most recently used first
    QHash<QByteArray, Entries::iterator> m_index;
};
