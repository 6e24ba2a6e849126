/*
 * Works out why a serial device path cannot, or should not, be opened, and turns that into the
 * text of the error box. refuseDeviceKind runs before an open and rejects paths that are no serial
 * line. diagnoseOpenFailure runs after a failed open and tells missing, forbidden and non-terminal
 * devices apart from a busy one. For PermissionDenied, inspectAccess gathers the resolved device,
 * a group worth joining and an installed udev rule sample, and openFailureMessage turns these into
 * advice. On Windows nothing is refused and every failure reads as Busy.
 */
#include "OpenFailure.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace tarnholm {

namespace fs = std::filesystem;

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
        // Any errno not listed, EBUSY included, reads as a port held by another program.
        return OpenFailure::Busy;
    }
}

std::optional<OpenFailure> characterDeviceKind(unsigned major, unsigned minor) {
    if (major == 1)
        return OpenFailure::NotATerminal;
    // Only minors 0..2 of major 5 and 0..63 of major 4 count here; 4:64 and above are left to the
    // open.
    if ((major == 5 && minor <= 2) || (major == 4 && minor < 64))
        return OpenFailure::Console;
    return std::nullopt;
}

std::optional<OpenFailure> refuseDeviceKind(const std::string& devicePath) {
#ifdef _WIN32
    (void)devicePath;
    return std::nullopt;
#else
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0)
        return errno == ELOOP ? std::optional(OpenFailure::LinkLoop) : std::nullopt;
    if (S_ISBLK(st.st_mode))
        return OpenFailure::BlockDevice;
    if (S_ISCHR(st.st_mode))
        return characterDeviceKind(major(st.st_rdev), minor(st.st_rdev));
    // A regular file, folder or other non-device that the user cannot both read and write is not
    // refused here, so the open reports it as a permission problem.
    if (::access(devicePath.c_str(), R_OK | W_OK) != 0)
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
    // access checks the real user's rights; a refusal gives EACCES and so PermissionDenied.
    if (::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return classifyOpenError(errno);
    if (S_ISCHR(st.st_mode)) {
        // The serial port's own open has just failed, so one more open to ask the device whether
        // it is a terminal at all changes nothing on the line.
        const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return classifyOpenError(errno);
        const bool terminal = ::isatty(fd) == 1;
        ::close(fd);
        if (!terminal)
            return OpenFailure::NotATerminal;
    }
    // A character device that is a terminal, or any other existing path the user may read and
    // write, leaves a port held elsewhere as the only explanation.
    return OpenFailure::Busy;
#endif
}

std::string groupWorthJoining(unsigned mode, unsigned gid, const std::string& groupName,
                              const std::vector<unsigned>& processGroups) {
    constexpr unsigned kGroupReadWrite = 0060;
    // Example: mode 0660 keeps the group read and write bits 0060 and passes; mode 0640 leaves
    // 0040 and yields no group.
    if ((mode & kGroupReadWrite) != kGroupReadWrite || gid == 0 || groupName.empty())
        return {};
    if (std::find(processGroups.begin(), processGroups.end(), gid) != processGroups.end())
        return {};
    return groupName;
}

namespace {

#ifndef _WIN32
std::vector<unsigned> processGroups() {
    // The effective group goes first, since getgroups need not include it; duplicates do not
    // disturb the later lookup.
    std::vector<unsigned> groups{static_cast<unsigned>(::getegid())};
    // The first call, with zero, only asks how many supplementary groups there are.
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> list(static_cast<std::size_t>(n));
        const int got = ::getgroups(n, list.data());
        for (int i = 0; i < got; ++i)
            groups.push_back(static_cast<unsigned>(list[static_cast<std::size_t>(i)]));
    }
    return groups;
}

// Whether the user is in the group by the user database (as the next login will be).
bool userIsListedIn(const struct group& g) {
    const struct passwd* user = ::getpwuid(::geteuid());
    if (!user || !user->pw_name)
        return false;
    // The user's primary group counts as membership even when gr_mem does not list the user.
    if (user->pw_gid == g.gr_gid)
        return true;
    for (char** member = g.gr_mem; member && *member; ++member)
        if (std::string(*member) == user->pw_name)
            return true;
    return false;
}
#endif

// The example rule an installed program has beside its patches folder: PREFIX/share/tarnholmp.
std::string installedUdevRule() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Only a program started from a folder named bin has a PREFIX: /usr/bin/x leads to
    // /usr/share/tarnholmp/udev/60-tarnholmp.rules. Where /proc/self/exe cannot be read, no sample
    // is given.
    if (ec || exe.parent_path().filename() != "bin")
        return {};
    const fs::path rule =
        exe.parent_path().parent_path() / "share" / "tarnholmp" / "udev" / "60-tarnholmp.rules";
    return fs::is_regular_file(rule, ec) ? rule.string() : std::string();
}

} // namespace

DeviceAccess inspectAccess(const std::string& devicePath) {
    DeviceAccess access;
    std::error_code ec;
    const fs::path real = fs::canonical(devicePath, ec);
    // When the path cannot be resolved, the path as given is inspected and shown instead.
    access.device = ec ? devicePath : real.string();
    access.udevRuleSample = installedUdevRule();
#ifndef _WIN32
    struct stat st {};
    if (::stat(access.device.c_str(), &st) != 0)
        return access;
    const struct group* g = ::getgrgid(st.st_gid);
    if (!g || !g->gr_name)
        return access;
    access.groupToJoin = groupWorthJoining(st.st_mode, st.st_gid, g->gr_name, processGroups());
    // The process lacks the group but the user database lists the user in it, so the membership
    // began after this login.
    access.loginPending = !access.groupToJoin.empty() && userIsListedIn(*g);
#endif
    return access;
}

std::string openFailureMessage(OpenFailure failure, const std::string& displayName,
                               const std::string& devicePath, const DeviceAccess& access) {
    const std::string port = "\"" + displayName + "\"";
    // A link names its device: ports/COM1 says nothing about the adapter the user must look at.
    const bool viaLink = !access.device.empty() && access.device != devicePath;
    const std::string device = viaLink ? access.device : devicePath;
    // Example: ports/COM1 resolving to /dev/ttyUSB0 is named "/dev/ttyUSB0 (ports/COM1 points to
    // it)".
    const std::string named =
        viaLink ? access.device + " (" + devicePath + " points to it)" : devicePath;
    const std::string notASerialPort = port + " is not a serial port: " + named;
    switch (failure) {
    case OpenFailure::NotFound:
        return port + " is not available: the device " + named + " does not exist.";
    case OpenFailure::PermissionDenied: {
        std::string text = port + " cannot be opened: no permission to use " + named + ".\n";
        // A pending login is checked first, because joining the group again would not help and
        // logging in again would.
        if (!access.groupToJoin.empty() && access.loginPending)
            return text + "Your user was added to the group \"" + access.groupToJoin +
                   "\", which may use it, after this login began: log in again.";
        if (!access.groupToJoin.empty())
            return text + "Add your user to the group \"" + access.groupToJoin +
                   "\" and log in again.";
        text += "Ask the administrator for read and write access to " + device +
                ", for example with a udev rule";
        return text +
               (access.udevRuleSample.empty() ? "." : " like " + access.udevRuleSample + ".");
    }
    case OpenFailure::NotADevice:
        return notASerialPort + " is a file or a folder, not a device.";
    case OpenFailure::LinkLoop:
        return port + " is not a serial port: " + devicePath + " is a loop of symbolic links.";
    case OpenFailure::BlockDevice:
        return notASerialPort + " is a disk (a block device).";
    case OpenFailure::Console:
        return notASerialPort + " is a terminal of this computer, not a serial line.";
    case OpenFailure::NotATerminal:
        return notASerialPort + " is a device of another kind.";
    case OpenFailure::Busy:
        break;
    }
    // Busy, and any value the switch does not return for, gets the classic busy message.
    return port + " is used by another application now!";
}

} // namespace tarnholm
