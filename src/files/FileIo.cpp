#include "FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Where a path that is a symbolic link really points, so the link itself stays a link.
fs::path resolveLink(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec))
        return path;
    const fs::path target = fs::weakly_canonical(path, ec);
    return ec ? path : target;
}

} // namespace

ReadFileResult readFileLimited(const fs::path& path, std::size_t maxBytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {std::nullopt, fileError("Cannot open", path, errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {std::nullopt, fileError("Cannot read", path, EISDIR)};
        if (S_ISREG(st.st_mode) && std::size_t(st.st_size) > maxBytes)
            return {std::nullopt, tooLarge(path)};
    }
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
        // Devices and pipes have no size to check up front.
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

    // A name of our own beside the target, so the rename stays inside one file system.
    fs::path temp;
    int fdValue = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fdValue < 0; ++attempt) {
        temp = folder / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                         std::to_string(attempt) + ".tmp");
        fdValue = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fdValue < 0 && err != EEXIST)
            break;
    }
    if (fdValue < 0)
        return fileError("Cannot create", requested, err);
    Fd fd(fdValue);

    auto abandon = [&](int e) {
        std::error_code ec;
        fs::remove(temp, ec);
        return fileError("Cannot write", requested, e);
    };

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);

    if (!writeAll(fd.get(), text))
        return abandon(errno);
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (!fd.close())
        return abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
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

bool copyToBackup(const fs::path& path) {
    const ReadFileResult old = readFileLimited(path, std::size_t(64) * kMaxCodeplugFileSize);
    if (!old.text)
        return false;
    return !replaceFile(backupName(path), *old.text);
}

} // namespace tarnholm
