/*
 * Keeps up to MAX_KEPT cleared body buffers under a mutex and hands out the most recently recycled
 * first; ReserveBody grows a body once to its announced length.
 */
#include "net/BodyBufferPool.h"

#include "platform/Memory.h"

BodyBufferPool& BodyBufferPool::Instance() {
    static BodyBufferPool* pool = new BodyBufferPool();  // detached workers may use it during exit
    return *pool;
}

std::string BodyBufferPool::Take() {
    std::lock_guard lock(m_mutex);
    if (m_kept.empty()) return {};
    std::string buffer = std::move(m_kept.back());
    m_kept.pop_back();
    return buffer;
}

void BodyBufferPool::Recycle(std::string&& buffer) {
    // A buffer under 4096 bytes of capacity holds less than one 4 KB page, so keeping it saves
    // little.
    if (buffer.capacity() > MAX_KEPT_CAPACITY || buffer.capacity() < 4096) return;
    buffer.clear();
    std::lock_guard lock(m_mutex);
    if (m_kept.size() < MAX_KEPT) m_kept.push_back(std::move(buffer));
}

void ReserveBody(std::string& body, std::size_t length) {
    // Enough room already means no reallocation, so there is no new block to hint.
    if (length <= body.capacity()) return;
    body.reserve(length);
    platform::PreferHugePages(body.data(), body.capacity());
}
