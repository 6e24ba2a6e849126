#pragma once
// The window's clock: real milliseconds, and pauses that keep paint and timer events running in
// slices of at most 20 ms (never user input: the window is disabled while the pager is busy).

#include "link/Clock.h"

#include <QElapsedTimer>

namespace tarnholm {

class RealClock : public Clock {
public:
    RealClock();
    void sleepMs(int ms) override;
    std::int64_t ticksMs() override;
    void letEventsRun() override;

    static constexpr int kSliceMs = 20;

private:
    QElapsedTimer m_timer;
};

// Runs pending events (excluding user input) once when an application object exists.
void runPendingEvents();

} // namespace tarnholm
