/*
 * Builds the two port name tables once, on first call, and maps a port number to the device this
 * platform opens. On Linux a ports/COMn entry beside the settings takes precedence over
 * /dev/ttyS<n-1>.
 */
#include "PortNames.h"

#include <filesystem>
#include <system_error>

namespace tarnholm {

const std::array<std::string, kPortCount>& PortDeviceNames() {
    static const auto table = [] {
        std::array<std::string, kPortCount> t;
        for (int n = 1; n <= kPortCount; ++n)
            t[static_cast<std::size_t>(n - 1)] =
                (n <= 9 ? std::string() : std::string("\\\\.\\")) + "COM" + std::to_string(n);
        return t;
    }();
    return table;
}

const std::array<std::string, kPortCount>& PortDisplayNames() {
    static const auto table = [] {
        std::array<std::string, kPortCount> t;
        for (int n = 1; n <= kPortCount; ++n)
            t[static_cast<std::size_t>(n - 1)] = "COM" + std::to_string(n);
        return t;
    }();
    return table;
}

std::string linuxPortDevice(int n, const std::string& settingsDir) {
    namespace fs = std::filesystem;
    const fs::path entry = fs::path(settingsDir) / "ports" / ("COM" + std::to_string(n));
    std::error_code ec;
    // symlink_status does not follow the link, so a dangling entry still counts. An empty
    // settingsDir skips the lookup entirely.
    if (!settingsDir.empty() && fs::exists(fs::symlink_status(entry, ec)))
        return entry.string();
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string portDevice(int n, const std::string& settingsDir) {
#ifdef _WIN32
    (void)settingsDir;
    // at() throws std::out_of_range for n outside 1..kPortCount.
    return PortDeviceNames().at(static_cast<std::size_t>(n - 1));
#else
    return linuxPortDevice(n, settingsDir);
#endif
}

} // namespace tarnholm
