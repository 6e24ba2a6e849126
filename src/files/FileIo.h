#pragma once
// Reading and writing codeplug files on disk. A file is replaced by writing the new text to a
// temporary file in the same folder, flushing it to the disk and renaming it over the old one, so
// a crash or a full disk leaves either the old file or the new one, never a mixture.
// Failures come back as the one box to show, naming the file.

#include "codeplug/Prompter.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnholm {

// Larger files are refused before they are read: a codeplug file is about 5.7 KB.
constexpr std::size_t kMaxCodeplugFileSize = 1024 * 1024;

struct ReadFileResult {
    std::optional<std::string> text; // the file's bytes
    MessageBox error;                // when text is empty
};

// Reads at most maxBytes; a longer file is an error.
ReadFileResult readFileLimited(const std::filesystem::path& path,
                               std::size_t maxBytes = kMaxCodeplugFileSize);

// The text as lines (ended by CR LF, LF or CR), each line ended by CR LF.
std::string joinLinesCrLf(const std::string& raw);

// Writes all of data to the open file descriptor; false with errno set on failure.
using WriteAllFn = std::function<bool(int fd, const std::string& data)>;
bool writeAllToFd(int fd, const std::string& data);

// Replaces the file's content with text (see above); the old file keeps its permissions. On
// failure returns the box to show; the old file is untouched and no temporary file is left.
std::optional<MessageBox> replaceFile(const std::filesystem::path& path, const std::string& text,
                                      const WriteAllFn& writeAll = writeAllToFd);

// The backup's name: the file name with ".bak" appended (pager7.dat -> pager7.dat.bak).
std::filesystem::path backupName(const std::filesystem::path& path);

// Copies the file to its backup name, replacing an older backup. On failure returns the box to
// show: the caller then keeps the old file rather than replace it without its backup.
std::optional<MessageBox> copyToBackup(const std::filesystem::path& path);

} // namespace tarnholm
