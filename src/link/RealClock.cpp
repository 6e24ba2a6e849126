#include "RealClock.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarnholm {

void runPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

RealClock::RealClock() {
    m_timer.start();
}

void RealClock::sleepMs(int ms) {
    if (ms <= 0)
        return;
    // The deadline is kept in nanoseconds, and the last 2 ms before it are waited out by yielding
    // rather than sleeping: a sleep wakes up to a millisecond late on a busy machine, which would
    // stretch every 10 ms byte pause of a transfer by up to 10 %. The price is a fifth of a core
    // while bytes are being paced.
    constexpr std::int64_t kSpinNs = 2'000'000;
    const std::int64_t end = m_timer.nsecsElapsed() + std::int64_t(ms) * 1'000'000;
    for (;;) {
        runPendingEvents();
        const std::int64_t left = end - m_timer.nsecsElapsed();
        if (left <= 0)
            return;
        if (left <= kSpinNs) {
            while (m_timer.nsecsElapsed() < end)
                std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(
            std::min<std::int64_t>(left - kSpinNs, std::int64_t(kSliceMs) * 1'000'000)));
    }
}

std::int64_t RealClock::ticksMs() {
    return m_timer.elapsed();
}

void RealClock::letEventsRun() {
    runPendingEvents();
}

} // namespace tarnholm
