#pragma once
// An exclusive lock on a file for the whole of a run, so that two runs (two terminals, two
// benches on one machine) never program from one series file or append to one log at once. The
// lock is held on "FILE.lock" beside the file, which names the holder's process id; the kernel
// drops it when the holder ends, however it ends, so a killed run never leaves a stale lock.

#include <filesystem>
#include <memory>
#include <string>

namespace tarnholm::commands {

class FileLock {
public:
    // The lock, or nothing with error saying why (another run holds it: its process id).
    static std::unique_ptr<FileLock> acquire(const std::filesystem::path& file, std::string& error);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    static std::filesystem::path lockPathOf(const std::filesystem::path& file);

private:
    FileLock(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::filesystem::path m_path;
};

} // namespace tarnholm::commands
