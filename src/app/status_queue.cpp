#include "app/status_queue.h"

#include <utility>

namespace kest {

bool CStatusQueue::Push(CStatusMessage message) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_messages.push_back(std::move(message));
    return m_messages.size() == 1;
}

std::vector<CStatusMessage> CStatusQueue::TakeAll() {
    std::vector<CStatusMessage> taken;
    const std::lock_guard<std::mutex> hold(m_lock);
    taken.swap(m_messages);
    return taken;
}

bool CStatusQueue::Empty() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_messages.empty();
}

}  // namespace kest
