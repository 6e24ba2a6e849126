#pragma once
// Why a serial port could not be opened, and the message that says so. A port held by another
// program gets the classic busy message; a device that does not exist, that is no serial line or
// that the user may not open gets a message that names the real cause, since "used by another
// application" would send the user looking for a program that is not there.

#include <optional>
#include <string>
#include <vector>

namespace tarnholm {

enum class OpenFailure {
    Busy,
    NotFound,
    PermissionDenied,
    NotADevice,   // a regular file or a folder
    LinkLoop,     // symbolic links that point at each other
    BlockDevice,  // a disk or a partition
    Console,      // a terminal of this computer: /dev/tty, the console, a virtual console
    NotATerminal, // a device of another kind: /dev/null, /dev/zero, ...
};

// A path that names something other than a serial line is refused before it is opened: opening
// a directory fails with a misleading error, a regular file or /dev/null would take the
// codeplug's bytes, a disk must never be written, and setting 1200 baud on /dev/tty would change
// the user's own terminal. Nothing for a path that does not exist (the open itself tells that).
// A regular file the user may not open is left to the open, so that the refusal reads as a
// permission problem: that is what a stand-in for a locked device needs.
std::optional<OpenFailure> refuseDeviceKind(const std::string& devicePath);

// The kind of a character device by its numbers: Console for /dev/tty (5:0), /dev/console (5:1),
// /dev/ptmx (5:2) and the virtual consoles /dev/tty0../dev/tty63 (4:0..63); NotATerminal for the
// memory devices of major 1 (/dev/null, /dev/zero, /dev/full, /dev/random, ...). Nothing for
// every other device (serial lines, USB adapters, pseudo-terminals).
std::optional<OpenFailure> characterDeviceKind(unsigned major, unsigned minor);

// The failure an errno from opening or inspecting a device stands for.
OpenFailure classifyOpenError(int err);

// Looks at the device after a refused open (exists? may we read and write it? is it a terminal
// at all?) to tell the causes apart; Busy when nothing else explains the refusal.
OpenFailure diagnoseOpenFailure(const std::string& devicePath);

// What a user who may not open a device can do about it.
struct DeviceAccess {
    std::string device;         // the device itself, symbolic links resolved
    std::string groupToJoin;    // a group that would give access; empty when none would
    bool loginPending = false;  // the user is in that group, but this login predates it
    std::string udevRuleSample; // the example udev rule installed with the program, if found
};

// The group worth joining for a device with this mode and group: only when the group may read
// and write it, is not root (root's group is no advice: it is the administrator's) and this
// process does not hold it already (then joining would change nothing).
std::string groupWorthJoining(unsigned mode, unsigned gid, const std::string& groupName,
                              const std::vector<unsigned>& processGroups);

// Looks at the device behind devicePath and at the user's groups.
DeviceAccess inspectAccess(const std::string& devicePath);

// The text of the port's error box (caption kPortCaption, error icon). access matters only for
// PermissionDenied.
std::string openFailureMessage(OpenFailure failure, const std::string& displayName,
                               const std::string& devicePath, const DeviceAccess& access = {});

} // namespace tarnholm
