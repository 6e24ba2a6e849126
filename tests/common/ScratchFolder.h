#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in it
// when the test ends. dir / "name" gives a path in it as the CLI tests pass it.

#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = std::filesystem::weakly_canonical(pattern);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    QString operator/(const std::string& name) const {
        return QString::fromStdString((m_path / name).string());
    }

private:
    std::filesystem::path m_path;
};
