#pragma once
// The settings file and the port menu's tables, free of any widget: which port the pager is on
// and how many port items the Setup menu lists. The file "TarnholmP.ini" has no sections or keys:
// two decimal lines, the selected port number and the visible port count, each ended by CR LF.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnholm {

constexpr const char* kSettingsFileName = "TarnholmP.ini";
constexpr int kDefaultPort = 1;
constexpr int kDefaultVisiblePorts = 16;
// The most the two lines can take: four characters and a line break (CR LF) each.
constexpr std::size_t kSettingsBytesRead = 12;
// A file larger than this is no settings file of ours: it is neither read nor rewritten.
constexpr std::uintmax_t kSettingsFileLimit = 64 * 1024;

struct PortSettings {
    int port = kDefaultPort;                 // 1..256
    int visibleCount = kDefaultVisiblePorts; // items shown in the Setup menu (any integer)
};

// The decimal text-to-integer rule the file is read with: leading blanks skipped, an optional
// sign, digits up to the first non-digit; no digits give 0. Values beyond int saturate.
int leadingInteger(const std::string& text);

// Reads the file's text. Each line is taken as at most four characters; the rest of a longer line
// is read as the next line. A first line that names no port 1..256 (an empty or broken file) gives
// both defaults, port 1 and 16 items, so that such a file never leaves the Setup menu empty and a
// port choice never writes a count of 0 back. A missing second line gives 16 items; a second line
// that is there is kept as read.
PortSettings parseSettings(const std::string& text);

// The file's text for the settings: "port\r\ncount\r\n".
std::string formatSettings(const PortSettings& settings);

// How many of the 256 port items are shown for a visible count.
int shownPortItems(int visibleCount);

struct SettingsLoad {
    PortSettings settings;
    bool created = false; // the file did not exist and was written with the defaults
    std::string error;    // the file could not be read or created (the defaults are in force)
};

// Why the entry at path is not read or written as the settings file (a FIFO, a device, a folder,
// a file larger than kSettingsFileLimit), or nothing when it is an ordinary file of a fitting size
// or does not exist. Links are followed.
std::optional<std::string> settingsFileProblem(const std::filesystem::path& path);

// The file in dir: read it, or create it with the defaults when it does not exist. Only the bytes
// the two lines can take are read, and an entry settingsFileProblem refuses is not opened at all:
// the defaults are in force and error says why.
SettingsLoad loadOrCreateSettings(const std::filesystem::path& dir);

enum class RewriteStatus { Written, NoFile, Failed };

// A port choice: the file is rewritten with both lines only when it still exists; a file deleted
// during the run is not created again. An entry settingsFileProblem refuses is left alone (Failed).
RewriteStatus rewriteSettings(const std::filesystem::path& dir, const PortSettings& settings);

// Port menu item of port n (1..256): object name "UseCOMn", caption "Use COM n", and the
// shortcut text "Ctrl+n" for ports 1..9 (empty for the others).
std::string portItemName(int n);
std::string portItemCaption(int n);
std::string portItemShortcut(int n);
// The port number of an item name ("UseCOM12" -> 12); nothing for any other name.
std::optional<int> portOfItemName(const std::string& name);

} // namespace tarnholm
