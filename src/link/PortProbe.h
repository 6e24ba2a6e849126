#pragma once
// Finding the pager by itself (--port auto): which ports to try, what asking one of them means,
// and which ports of the Setup menu are there at all. The question put to a port is the pager's
// version query and nothing else: it writes nothing into the pager's memory, and a port with
// something else behind it only ever sees those four bytes.

#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/PagerProtocol.h"

#include <string>
#include <vector>

namespace tarnholm {

// A port to try: the name messages show ("COM3" for a ports/COMn link, else the device path)
// and the device to open.
struct ProbeCandidate {
    std::string name;
    std::string device;
};

// The ports to try, each device once: the ports/COMn entries beside the settings (COM1..COM256
// in order; a dangling link is kept, so the probe can say it is missing), then every port the
// system lists that no entry already leads to. Two names of one device (a link and the device it
// points at, two links to one device) are one candidate, so no device is opened twice.
std::vector<ProbeCandidate> probeCandidates(const std::vector<std::string>& systemPorts,
                                            const std::string& settingsDir);

enum class ProbeState {
    Answered,    // a pager answered the version query (with its version, or with a refusal)
    Silent,      // opened, asked, no pager's answer in time
    Busy,        // held by another program: not opened
    Unavailable, // missing, not a device, or not ours to open
};

struct ProbeReport {
    ProbeCandidate port;
    ProbeState state = ProbeState::Silent;
    std::string firmware; // the version text of a pager that answered
    std::string note;     // why a port was skipped
};

// Asks the open port for the pager's version, once. Answered also for a pager that refuses the
// query (NAK): it is there, and the operation that follows says what it refuses.
ProbeState askForPager(BytePort& port, Clock& clock, PagerLink& link);

// The reports of the ports where a pager answered, in the order given.
std::vector<ProbeReport> answeringPorts(const std::vector<ProbeReport>& reports);

// "COM3 (/dev/ttyUSB0)" or just the device when that is the name.
std::string describePort(const ProbeCandidate& port);

// Whether port n is there on this system: its device is one of the system's serial ports (by
// path or, on Windows, by name), or ports/COMn beside the settings leads to a character device
// (a pseudo-terminal is no port the system lists, but a link to one is the user's word for it).
bool portPresent(int n, const std::string& settingsDir,
                 const std::vector<std::string>& systemPorts);

} // namespace tarnholm
