#pragma once
// Why a serial port could not be opened, and the message that says so. A port held by another
// program gets the classic busy message; a device that does not exist or that the user may not
// open gets a message that names the real cause, since "used by another application" would send
// the user looking for a program that is not there.

#include <optional>
#include <string>

namespace tarnholm {

enum class OpenFailure { Busy, NotFound, PermissionDenied, NotADevice, LinkLoop };

// A path that names something other than a device (a regular file, a directory, a loop of
// symbolic links) is refused before it is opened: opening a directory fails with a misleading
// error and a regular file would take the codeplug's bytes. Nothing for a device or a path that
// does not exist (the open itself tells those apart).
std::optional<OpenFailure> refuseDeviceKind(const std::string& devicePath);

// The failure an errno from opening or inspecting a device stands for.
OpenFailure classifyOpenError(int err);

// Looks at the device (exists? may we read and write it?) to tell the causes apart; Busy when
// nothing else explains the refusal.
OpenFailure diagnoseOpenFailure(const std::string& devicePath);

// The group that owns the device ("dialout" when it cannot be told).
std::string deviceGroup(const std::string& devicePath);

// The text of the port's error box (caption kPortCaption, error icon).
std::string openFailureMessage(OpenFailure failure, const std::string& displayName,
                               const std::string& devicePath, const std::string& group);

} // namespace tarnholm
