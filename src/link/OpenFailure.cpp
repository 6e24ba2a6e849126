#include "OpenFailure.h"

#include <cerrno>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnholm {

OpenFailure classifyOpenError(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return OpenFailure::NotFound;
    case ELOOP:
        return OpenFailure::LinkLoop;
    case EACCES:
    case EPERM:
        return OpenFailure::PermissionDenied;
    default:
        return OpenFailure::Busy;
    }
}

std::optional<OpenFailure> refuseDeviceKind(const std::string& devicePath) {
#ifdef _WIN32
    (void)devicePath;
    return std::nullopt;
#else
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0)
        return errno == ELOOP ? std::optional(OpenFailure::LinkLoop) : std::nullopt;
    // A path the user may not open is reported as that first: that is what they can change.
    if (S_ISCHR(st.st_mode) || ::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return std::nullopt;
    return OpenFailure::NotADevice;
#endif
}

OpenFailure diagnoseOpenFailure(const std::string& devicePath) {
#ifdef _WIN32
    (void)devicePath;
    return OpenFailure::Busy;
#else
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0)
        return classifyOpenError(errno);
    if (::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return classifyOpenError(errno);
    return OpenFailure::Busy;
#endif
}

std::string deviceGroup(const std::string& devicePath) {
#ifndef _WIN32
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) == 0)
        if (const struct group* g = ::getgrgid(st.st_gid); g && g->gr_name && *g->gr_name)
            return g->gr_name;
#else
    (void)devicePath;
#endif
    return "dialout";
}

std::string openFailureMessage(OpenFailure failure, const std::string& displayName,
                               const std::string& devicePath, const std::string& group) {
    switch (failure) {
    case OpenFailure::NotFound:
        return "\"" + displayName + "\" is not available: the device " + devicePath +
               " does not exist.";
    case OpenFailure::PermissionDenied:
        return "\"" + displayName + "\" cannot be opened: no permission to use " + devicePath +
               ".\nAdd your user to the group \"" + group + "\" and log in again.";
    case OpenFailure::NotADevice:
        return "\"" + displayName + "\" is not a serial port: " + devicePath +
               " is a file or a folder, not a device.";
    case OpenFailure::LinkLoop:
        return "\"" + displayName + "\" is not a serial port: " + devicePath +
               " is a loop of symbolic links.";
    case OpenFailure::Busy:
        break;
    }
    return "\"" + displayName + "\" is used by another application now!";
}

} // namespace tarnholm
