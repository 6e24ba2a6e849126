#pragma once
// A byte trace of a pager operation: every byte both ways and every pause, each with the
// milliseconds since the trace began. One line each:
//     "    12.345 > 53"      a byte sent to the pager
//     "    20.101 < 06"      a byte received from the pager
//     "    20.101 pause 10"  a pause the protocol asked for
//     "  9120.500 end"       the trace was closed (the operation is over)
// The benchmark computes the protocol floor of a run from it.

#include "link/BytePort.h"
#include "link/Clock.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace tarnholm {

class TraceLog {
public:
    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // False when the file cannot be created.
    bool open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    // Writes the end line and closes the file; false when any part of the trace could not be
    // written (a full disk, a file-size limit), so the caller can say the trace is incomplete.
    // The destructor closes a trace that is still open, without a word.
    bool close();
    // True while every line so far went out (as far as the C library can tell before close).
    bool complete() const { return !m_failed; }
    void sent(std::uint8_t b) { line(">", b); }
    void received(std::uint8_t b) { line("<", b); }
    void pause(int ms);

private:
    void line(const char* direction, std::uint8_t b);
    double nowMs() const;

    void check(int printed) {
        if (printed < 0)
            m_failed = true;
    }

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Passes every byte through to the real port and writes it to the trace.
class TracingPort : public BytePort {
public:
    TracingPort(BytePort& port, TraceLog& log) : m_port(port), m_log(log) {}
    bool purge() override { return m_port.purge(); }
    bool writeByte(std::uint8_t b) override;
    bool readByte(std::uint8_t& b) override;

private:
    BytePort& m_port;
    TraceLog& m_log;
};

// Passes every pause through to the real clock and writes it to the trace.
class TracingClock : public Clock {
public:
    TracingClock(Clock& clock, TraceLog& log) : m_clock(clock), m_log(log) {}
    void sleepMs(int ms) override;
    void holdMs(int ms) override;
    std::int64_t ticksMs() override { return m_clock.ticksMs(); }
    void letEventsRun() override { m_clock.letEventsRun(); }

private:
    Clock& m_clock;
    TraceLog& m_log;
};

} // namespace tarnholm
