/*
 * Chooses which serial devices to probe and reports on them. probeCandidates merges the ports/COMn
 * entries with the system's list, dropping duplicates by deviceIdentity. askForPager turns one
 * version query into a probe state, and portPresent checks whether a numbered port exists.
 */
#include "PortProbe.h"

#include "link/PortNames.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace tarnholm {

namespace {

namespace fs = std::filesystem;

// One string per device however it is named: the path with every link resolved, or the path as
// written when it leads nowhere.
std::string deviceIdentity(const std::string& device) {
    std::error_code ec;
    // canonical sets ec when the path or a link target is missing; the lexically normalised path
    // is then used instead.
    const fs::path resolved = fs::canonical(device, ec);
    return ec ? fs::path(device).lexically_normal().string() : resolved.string();
}

} // namespace

std::vector<ProbeCandidate> probeCandidates(const std::vector<std::string>& systemPorts,
                                            const std::string& settingsDir) {
    std::vector<ProbeCandidate> candidates;
    std::set<std::string> seen;
    auto add = [&](const std::string& name, const std::string& device) {
        // insert reports false for an identity already seen, so the first name of a device is
        // kept. The settings entries are added first, so they win over system names.
        if (seen.insert(deviceIdentity(device)).second)
            candidates.push_back({name, device});
    };
    if (!settingsDir.empty()) {
        for (int n = 1; n <= kPortCount; ++n) {
            const std::string entry =
                (fs::path(settingsDir) / "ports" / ("COM" + std::to_string(n))).string();
            // Only where this platform opens such an entry for port n.
            if (portDevice(n, settingsDir) == entry)
                add(PortDisplayNames()[std::size_t(n - 1)], entry);
        }
    }
    for (const std::string& device : systemPorts)
        add(device, device);
    return candidates;
}

ProbeState askForPager(BytePort& port, Clock& clock, PagerLink& link) {
    const LinkResult r = QueryVersion(port, clock, link);
    return r == LinkResult::Success || r == LinkResult::Nak ? ProbeState::Answered
                                                            : ProbeState::Silent;
}

std::vector<ProbeReport> answeringPorts(const std::vector<ProbeReport>& reports) {
    std::vector<ProbeReport> answering;
    for (const ProbeReport& r : reports)
        if (r.state == ProbeState::Answered)
            answering.push_back(r);
    return answering;
}

std::string describePort(const ProbeCandidate& port) {
    return port.name == port.device ? port.device : port.name + " (" + port.device + ")";
}

bool portPresent(int n, const std::string& settingsDir,
                 const std::vector<std::string>& systemPorts) {
    const std::string device = portDevice(n, settingsDir);
    const std::string identity = deviceIdentity(device);
    const std::string& name = PortDisplayNames()[std::size_t(n - 1)];
    for (const std::string& port : systemPorts)
        if (port == name || deviceIdentity(port) == identity)
            return true;
    std::error_code ec;
    // is_character_file follows the link, so a dangling link or a link to a regular file is not a
    // port.
    return fs::is_symlink(fs::symlink_status(device, ec)) && fs::is_character_file(device, ec);
}

} // namespace tarnholm
