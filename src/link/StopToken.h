#pragma once
// Asks a running pager operation to end at its next safe point: the next byte boundary or the
// next slice of a wait. Set from any thread (a window closing, a signal handler's watcher, a
// port that went away); read by the operation's own thread.

#include <atomic>

namespace tarnholm {

class StopToken {
public:
    void request() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void reset() { m_stop.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_stop{false};
};

inline bool stopRequested(const StopToken* token) {
    return token && token->stopRequested();
}

} // namespace tarnholm
