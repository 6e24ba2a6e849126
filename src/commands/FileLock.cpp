#include "FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnholm::commands {

std::filesystem::path FileLock::lockPathOf(const std::filesystem::path& file) {
    return std::filesystem::path(file.string() + ".lock");
}

std::unique_ptr<FileLock> FileLock::acquire(const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path path = lockPathOf(file);
    // A holder that is ending removes the lock file after we opened it: then the lock we got is on
    // a file nobody else can find, and we try again on the new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "cannot create the lock file " + path.string() + ": " + std::strerror(errno);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            ::close(fd);
            if (err != EWOULDBLOCK) {
                error = "cannot lock " + file.string() + ": " + std::strerror(err);
                return nullptr;
            }
            std::string holder = n > 0 ? std::string(text, std::size_t(n)) : std::string();
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
                holder.pop_back();
            error = file.string() + " is in use by another programming run" +
                    (holder.empty() ? std::string() : " (process " + holder + ")") +
                    "; wait for it to end, or stop it first.";
            return nullptr;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
            // The lock holds without the note; only the message of a second run is poorer.
        }
        return std::unique_ptr<FileLock>(new FileLock(fd, path));
    }
    error = "cannot lock " + file.string() + ": its lock file keeps changing";
    return nullptr;
}

FileLock::~FileLock() {
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

} // namespace tarnholm::commands
