/*
 * A vector under a mutex, whose change from empty to filled tells the caller to wake the window.
 */
#include "app/status_queue.h"

#include <utility>

namespace kest {

bool CStatusQueue::Push(CStatusReport report) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_reports.push_back(std::move(report));
    // Tested under the lock: three pushes between two takes give true, false, false.
    return m_reports.size() == 1;
}

std::vector<CStatusReport> CStatusQueue::TakeAll() {
    std::vector<CStatusReport> taken;
    const std::lock_guard<std::mutex> hold(m_lock);
    taken.swap(m_reports);
    return taken;
}

bool CStatusQueue::Empty() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_reports.empty();
}

}  // namespace kest
