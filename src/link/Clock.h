#pragma once
// Time as the protocol sees it: fixed pauses between bytes and a millisecond tick counter. The
// window's clock keeps repainting while it waits; the tests' clock only moves when told to, so a
// ten-second completion time-out costs nothing.

#include <cstdint>

namespace tarnholm {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int ms) = 0;
    // A pause that a stop does not cut short (the line must stay quiet for it).
    virtual void holdMs(int ms) { sleepMs(ms); }
    virtual std::int64_t ticksMs() = 0;
    // Lets pending window messages (paint, timers; never user input) run once.
    virtual void letEventsRun() {}
};

// A clock that stands still unless slept or advanced; sleeping costs no real time.
class VirtualClock : public Clock {
public:
    void sleepMs(int ms) override {
        if (ms > 0)
            m_now += ms;
    }
    std::int64_t ticksMs() override { return m_now; }
    void letEventsRun() override { ++eventRuns; }
    void advance(std::int64_t ms) { m_now += ms; }

    int eventRuns = 0;

private:
    std::int64_t m_now = 0;
};

} // namespace tarnholm
