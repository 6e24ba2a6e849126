#pragma once
// Real milliseconds. Pauses are kept to the protocol's figure and end early only when the
// session is asked to stop. While it waits the clock calls its slice hook at least every 20 ms;
// the window plugs in a call that lets paint and timer events run (never user input: the window
// is disabled while the pager is busy), the command-line tool plugs in nothing.

#include "link/Clock.h"
#include "link/StopToken.h"

#include <chrono>
#include <functional>

namespace tarnholm {

class RealClock : public Clock {
public:
    explicit RealClock(const StopToken* stop = nullptr);
    void sleepMs(int ms) override;
    void holdMs(int ms) override;
    std::int64_t ticksMs() override;
    void letEventsRun() override;

    void setStopToken(const StopToken* stop) { m_stop = stop; }
    void setSliceHook(std::function<void()> hook) { m_hook = std::move(hook); }

    static constexpr int kSliceMs = 20;
    // The last stretch before a deadline that is waited out by yielding rather than sleeping.
    static constexpr std::int64_t kSpinNs = 300'000;

private:
    using Steady = std::chrono::steady_clock;
    Steady::time_point m_start = Steady::now();
    void pause(int ms, bool stoppable);
    const StopToken* m_stop = nullptr;
    std::function<void()> m_hook;
};

// Makes this thread's sleeps wake close to their deadline (a small timer slack where the system
// has one), so that pauses need only a short spin at their end. Called once per session thread.
void tightenTimerSlack();

} // namespace tarnholm
