#pragma once
// The settings file and the port menu's tables, free of any widget: which port the pager is on
// and how many port items the Setup menu lists. The file "TarnholmP.ini" has no sections or keys:
// two decimal lines, the selected port number and the visible port count, each ended by CR LF.

#include <filesystem>
#include <optional>
#include <string>

namespace tarnholm {

constexpr const char* kSettingsFileName = "TarnholmP.ini";
constexpr int kDefaultPort = 1;
constexpr int kDefaultVisiblePorts = 16;

struct PortSettings {
    int port = kDefaultPort;                 // 1..256
    int visibleCount = kDefaultVisiblePorts; // items shown in the Setup menu (any integer)
};

// The decimal text-to-integer rule the file is read with: leading blanks skipped, an optional
// sign, digits up to the first non-digit; no digits give 0. Values beyond int saturate.
int leadingInteger(const std::string& text);

// Reads the file's text. Each line is taken as at most four characters; the rest of a longer line
// is read as the next line. A first line that names no port 1..256 (an empty or broken file) gives
// the default port; the visible count is kept as read (a missing line counts 0).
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

// The file in dir: read it, or create it with the defaults when it does not exist.
SettingsLoad loadOrCreateSettings(const std::filesystem::path& dir);

enum class RewriteStatus { Written, NoFile, Failed };

// A port choice: the file is rewritten with both lines only when it still exists; a file deleted
// during the run is not created again.
RewriteStatus rewriteSettings(const std::filesystem::path& dir, const PortSettings& settings);

// Port menu item of port n (1..256): object name "UseCOMn", caption "Use COM n", and the
// shortcut text "Ctrl+n" for ports 1..9 (empty for the others).
std::string portItemName(int n);
std::string portItemCaption(int n);
std::string portItemShortcut(int n);
// The port number of an item name ("UseCOM12" -> 12); nothing for any other name.
std::optional<int> portOfItemName(const std::string& name);

} // namespace tarnholm
