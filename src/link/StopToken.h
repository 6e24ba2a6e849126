#pragma once
// Asks a running pager operation to end at its next safe point: the next byte boundary or the
// next slice of a wait. Set from any thread (a window closing, a signal handler, a port that went
// away); read by the operation's own thread.
//
// While a pager is being written (from the first byte of block 0 to its restart) a stop would
// leave the pager holding part of the old codeplug and part of the new one, so a request is held
// until that phase ends. A second request within kSecondRequestMs of the first means the user
// really wants out: it stops at once, and the outcome says the pager is partly written.
//
// request() only touches lock-free atomics and reads the monotonic clock (clock_gettime on
// Linux), so a signal handler may call it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarnholm {

class StopToken {
public:
    static constexpr std::int64_t kSecondRequestMs = 5000;

    enum class Effect {
        Stopping,    // the operation ends at its next safe point
        Deferred,    // a pager is being written: the stop waits for that to end
        StopsAtOnce, // a second request during the write: the operation ends now
    };

    Effect request() { return request(monotonicMs()); }
    Effect request(std::int64_t nowMs) {
        if (m_writers.load() == 0) {
            m_requested.store(true);
            return Effect::Stopping;
        }
        const std::int64_t first = m_deferredSinceMs.load();
        if (m_requested.load() && first >= 0 && nowMs - first <= kSecondRequestMs) {
            m_urgent.store(true);
            return Effect::StopsAtOnce;
        }
        m_deferredSinceMs.store(nowMs);
        m_requested.store(true);
        return Effect::Deferred;
    }

    // True when waits must end now: a request while no pager is being written, or an urgent one.
    // (Each session decides for itself with PagerLink::stopRequested, which knows whether that
    // session is writing.)
    bool stopRequested() const {
        return m_requested.load() && (m_writers.load() == 0 || m_urgent.load());
    }
    // A request was made, whether it is held or not.
    bool pending() const { return m_requested.load(); }
    bool urgent() const { return m_urgent.load(); }

    void reset() {
        m_requested.store(false);
        m_urgent.store(false);
        m_deferredSinceMs.store(-1);
    }

    // The write phases of the sessions that share this token (one per port).
    void enterWritePhase() { ++m_writers; }
    void leaveWritePhase() {
        if (--m_writers == 0)
            m_deferredSinceMs.store(-1);
    }

    static std::int64_t monotonicMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    std::atomic<bool> m_requested{false};
    std::atomic<bool> m_urgent{false};
    std::atomic<int> m_writers{0};
    std::atomic<std::int64_t> m_deferredSinceMs{-1};
};

inline bool stopRequested(const StopToken* token) {
    return token && token->stopRequested();
}

} // namespace tarnholm
