#pragma once
// How a command ended: the command-line tool's exit status and the name its JSON result gives it.
// The one place these numbers are defined.

namespace tarnholm::commands {

enum class CommandStatus {
    Ok = 0,               // done (diff, compare: the codeplugs agree)
    Failed = 1,           // ended with a message (nothing written to the pager, or the series
                          // addresses not advanced or not saved; diff, compare: they differ)
    Usage = 2,            // the command was given wrongly (diff, compare: trouble)
    PartlyWritten = 3,    // the pager holds a partly written codeplug: program it again
    ResetUnconfirmed = 4, // programmed, but the pager did not confirm its restart
};

// "ok", "failed", "usage", "partlyWritten", "resetUnconfirmed"; "unknown" for anything else.
constexpr const char* commandStatusName(int status) {
    constexpr const char* names[] = {"ok", "failed", "usage", "partlyWritten", "resetUnconfirmed"};
    return status >= 0 && status <= 4 ? names[status] : "unknown";
}

} // namespace tarnholm::commands
