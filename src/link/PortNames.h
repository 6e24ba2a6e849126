#pragma once
// Serial port names. Port n (1..256) is shown as "COMn" everywhere; the device it opens depends
// on the platform: Windows takes the name from PortDeviceNames, Linux looks for ports/COMn beside
// the settings file (a symbolic link to the real device) and otherwise opens /dev/ttyS<n-1>.

#include <array>
#include <string>

namespace tarnholm {

constexpr int kPortCount = 256;

// "COM1".."COM9", then "\\.\COM10".."\\.\COM256" (the device namespace needs the prefix there).
const std::array<std::string, kPortCount>& PortDeviceNames();
// "COM1".."COM256".
const std::array<std::string, kPortCount>& PortDisplayNames();

// The Linux device of port n: settingsDir/ports/COMn when that entry exists (even as a dangling
// link, so opening it reports the missing device), else /dev/ttyS<n-1>.
std::string linuxPortDevice(int n, const std::string& settingsDir);

// The device this platform opens for port n.
std::string portDevice(int n, const std::string& settingsDir);

} // namespace tarnholm
