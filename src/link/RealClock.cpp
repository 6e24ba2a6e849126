#include "RealClock.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tarnholm {

RealClock::RealClock(const StopToken* stop) : m_stop(stop) {
    tightenTimerSlack();
}

void RealClock::sleepMs(int ms) {
    pause(ms, true);
}

void RealClock::holdMs(int ms) {
    pause(ms, false);
}

void RealClock::pause(int ms, bool stoppable) {
    if (ms <= 0)
        return;
    // The deadline is kept in nanoseconds. A sleep wakes late by the timer slack plus the
    // scheduler's latency, which would stretch every 10 ms byte pause of a transfer; with the
    // slack made small the last few hundred microseconds are waited out by yielding, which keeps
    // the pause to its figure at a small cost in processor time.
    const Steady::time_point end = Steady::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (m_hook)
            m_hook();
        if (stoppable && stopRequested(m_stop))
            return;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Steady::now());
        if (left.count() <= 0)
            return;
        if (left.count() <= kSpinNs) {
            while (Steady::now() < end)
                std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(
            left - std::chrono::nanoseconds(kSpinNs), std::chrono::milliseconds(kSliceMs)));
    }
}

std::int64_t RealClock::ticksMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - m_start).count();
}

void RealClock::letEventsRun() {
    if (m_hook)
        m_hook();
}

void tightenTimerSlack() {
#ifdef __linux__
    // The kernel may defer a sleeping thread's wake-up by its timer slack (50 us by default, more
    // under some power policies) to batch wake-ups; a pacing thread wants none of that.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
}

} // namespace tarnholm
