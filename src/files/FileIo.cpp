#include "FileIo.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnholm {

namespace fs = std::filesystem;

namespace {

MessageBox fileError(const char* what, const fs::path& path, int err) {
    return MessageBox::error(std::string("*** File I/O Error ***\n") + what + " the file \"" +
                             path.string() + "\": " + std::strerror(err));
}

MessageBox tooLarge(const fs::path& path) {
    return MessageBox::error("*** File I/O Error ***\nThe file \"" + path.string() +
                             "\" is larger than 1 MiB: not a codeplug file.");
}

MessageBox notRegular(const fs::path& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return fileError("Cannot read", path, EISDIR);
    const char* kind = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
    return MessageBox::error(std::string("*** File I/O Error ***\nCannot read the file \"") +
                             path.string() + "\": it is " + kind + ", not a codeplug file.");
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting the result (a delayed write error can show up here).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Where a path that is a symbolic link really points, so the link itself stays a link. A link
// whose target does not exist yet (a dangling one) is followed too: the file is created there.
fs::path resolveLink(const fs::path& path) {
    fs::path p = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec))
            return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p; // a loop: the write fails with its own error
}

// Temporary files are named ".NAME.PID.N.tmp" beside the target, with NAME cut to keep the whole
// within the 255 bytes a file name may have.
constexpr std::size_t kTempNameRoom = 200;

std::string tempPrefix(const fs::path& path) {
    return "." + path.filename().string().substr(0, kTempNameRoom) + ".";
}

fs::path tempName(const fs::path& folder, const fs::path& path, int attempt) {
    return folder /
           (tempPrefix(path) + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp");
}

// Removes the temporary files of this name that a save killed on the way left behind: those
// whose process no longer exists. Another program's live save keeps its file.
void removeStaleTemps(const fs::path& folder, const fs::path& path) {
    const std::string prefix = tempPrefix(path);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const auto dot = middle.find('.');
        if (dot == 0 || dot == std::string::npos || dot > 9 ||
            middle.find_first_not_of("0123456789.") != std::string::npos ||
            middle.find('.', dot + 1) != std::string::npos || dot + 1 == middle.size())
            continue;
        const long pid = std::strtol(middle.c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removeEc;
        fs::remove(it->path(), removeEc);
    }
}

// While a file is written, a file-size limit must end the write with EFBIG and our message
// rather than end the program: SIGXFSZ is held back in this thread and a pending one is taken
// away afterwards.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigset_t set;
        ::sigemptyset(&set);
        ::sigaddset(&set, SIGXFSZ);
        sigset_t pending;
        ::sigemptyset(&pending);
        m_wasPending = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGXFSZ) == 1;
        m_ok = ::pthread_sigmask(SIG_BLOCK, &set, &m_old) == 0;
    }
    ~FileSizeSignalHeld() {
        if (!m_ok)
            return;
        sigset_t set;
        ::sigemptyset(&set);
        ::sigaddset(&set, SIGXFSZ);
        sigset_t pending;
        ::sigemptyset(&pending);
        if (!m_wasPending && ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGXFSZ) == 1) {
            const timespec now{0, 0};
            ::sigtimedwait(&set, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t m_old{};
    bool m_ok = false;
    bool m_wasPending = false;
};

// Gives the unnamed file a name in folder; nullopt with errno set on failure.
std::optional<fs::path> nameUnnamed(int fd, const fs::path& folder, const fs::path& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = tempName(folder, path, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return temp;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ReadFileResult readFileLimited(const fs::path& path, std::size_t maxBytes) {
    // Only a regular file is a codeplug file. Opening a named pipe would wait for a writer (for
    // ever), and a device may do anything, so look before opening, open without waiting, and
    // look again at what was really opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return {std::nullopt, notRegular(path, st)};
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return {std::nullopt, fileError("Cannot open", path, errno)};
    if (::fstat(fd.get(), &st) != 0)
        return {std::nullopt, fileError("Cannot read", path, errno)};
    if (!S_ISREG(st.st_mode))
        return {std::nullopt, notRegular(path, st)};
    if (std::size_t(st.st_size) > maxBytes)
        return {std::nullopt, tooLarge(path)};
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {std::nullopt, fileError("Cannot read", path, errno)};
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
        // The file may grow while it is read.
        if (text.size() > maxBytes)
            return {std::nullopt, tooLarge(path)};
    }
    return {std::move(text), {}};
}

std::string joinLinesCrLf(const std::string& raw) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 40);
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t end = raw.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            out.append(raw, i, std::string::npos);
            out += "\r\n";
            break;
        }
        out.append(raw, i, end - i);
        out += "\r\n";
        i = end + 1;
        if (raw[end] == '\r' && i < raw.size() && raw[i] == '\n')
            ++i;
    }
    return out;
}

bool writeAllToFd(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::optional<MessageBox> replaceFile(const fs::path& requested, const std::string& text,
                                      const WriteAllFn& writeAll) {
    const fs::path path = resolveLink(requested);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    removeStaleTemps(folder, path);
    FileSizeSignalHeld held;

    // An unnamed file in the target's folder, where the file system has them: a save killed
    // before the rename leaves nothing behind. Elsewhere a named one beside the target. Either
    // way the rename stays inside one file system.
    std::optional<fs::path> temp;
    static const bool procFds = ::access("/proc/self/fd", F_OK) == 0; // linkat needs them
    int fdValue = -1;
    int err = EOPNOTSUPP;
    if (procFds) {
        fdValue = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        err = errno;
    }
    if (fdValue < 0 && err != ENOENT && err != ENOTDIR && err != EACCES && err != EROFS) {
        for (int attempt = 0; attempt < 100 && fdValue < 0; ++attempt) {
            temp = tempName(folder, path, attempt);
            fdValue = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            err = errno;
            if (fdValue < 0 && err != EEXIST)
                break;
        }
    }
    if (fdValue < 0)
        return fileError("Cannot create", requested, err);
    Fd fd(fdValue);

    auto abandon = [&](int e) {
        if (temp) {
            std::error_code ec;
            fs::remove(*temp, ec);
        }
        return fileError("Cannot write", requested, e);
    };

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);

    if (!writeAll(fd.get(), text))
        return abandon(errno);
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (!temp) {
        // A new file takes its name at once; an existing one is replaced through a temporary
        // name (a link cannot replace a file).
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST)
                return abandon(errno);
            temp = nameUnnamed(fd.get(), folder, path);
            if (!temp)
                return abandon(errno);
        }
    }
    if (!fd.close())
        return abandon(errno);
    if (temp && ::rename(temp->c_str(), path.c_str()) != 0)
        return abandon(errno);

    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

fs::path backupName(const fs::path& path) {
    fs::path bak = path;
    bak += ".bak";
    return bak;
}

std::optional<MessageBox> copyToBackup(const fs::path& path) {
    const fs::path bak = backupName(path);
    const ReadFileResult old = readFileLimited(path, std::size_t(64) * kMaxCodeplugFileSize);
    std::optional<MessageBox> failed;
    if (!old.text)
        failed = old.error;
    else
        failed = replaceFile(bak, *old.text);
    if (!failed)
        return std::nullopt;
    // The reason as the failing step gave it, after its own first line.
    std::string reason = failed->text;
    if (const auto nl = reason.find('\n'); nl != std::string::npos)
        reason.erase(0, nl + 1);
    return MessageBox::error("*** File I/O Error ***\nCannot make the backup copy \"" +
                             bak.string() + "\", so the file \"" + path.string() +
                             "\" was not replaced.\n" + reason);
}

} // namespace tarnholm
