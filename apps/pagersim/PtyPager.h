#pragma once
// The simulated pager on the master side of a pseudo-terminal: the programmer opens the slave
// device like any serial port. Bytes can be paced at a baud rate's line time, and every byte in
// either direction can be traced with its time.

#include "sim/SimPager.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace tarnholm::sim {

class PtyPager {
public:
    explicit PtyPager(SimPager& pager) : m_pager(pager) {}
    ~PtyPager();
    PtyPager(const PtyPager&) = delete;
    PtyPager& operator=(const PtyPager&) = delete;

    // Creates the pseudo-terminal; false with error set when the system refuses.
    bool open(std::string& error);
    const std::string& devicePath() const { return m_slavePath; }

    // 0 sends answers at once; otherwise each sent byte takes 10 bits at this rate.
    void setBaud(int baud) { m_baud = baud; }
    // Opens the trace file; false when it cannot be written.
    bool setTrace(const std::string& path);

    // Serves the programmer until stopFd becomes readable (a signal arrived) or the pager hangs
    // up. Returns false on an unexpected system error.
    bool run(int stopFd, std::string& error);

private:
    void trace(char direction, std::uint8_t b, std::int64_t us);
    std::int64_t nowUs() const;

    SimPager& m_pager;
    int m_master = -1;
    int m_slaveKeeper = -1;
    std::string m_slavePath;
    int m_baud = 0;
    std::FILE* m_trace = nullptr;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace tarnholm::sim
