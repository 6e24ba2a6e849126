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
    const std::int64_t end = m_timer.elapsed() + ms;
    for (;;) {
        runPendingEvents();
        const std::int64_t left = end - m_timer.elapsed();
        if (left <= 0)
            return;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::int64_t>(left, kSliceMs)));
    }
}

std::int64_t RealClock::ticksMs() {
    return m_timer.elapsed();
}

void RealClock::letEventsRun() {
    runPendingEvents();
}

} // namespace tarnholm
