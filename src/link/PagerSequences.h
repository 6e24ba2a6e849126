#pragma once
// Read Pager and Program Pager: the two operations that move a whole codeplug between the
// program and a pager. Each is a plain function of a job (a copy of the image and of the pager
// data it needs) and a session (port, clock, link, prompter, gauge, stop token). It shows exactly
// one message per failure (or none where the operation simply ends) and returns an outcome that
// says what changed; the caller applies it to the editor. Neither touches a window or the editor.

#include "codeplug/BatteryRule.h"
#include "codeplug/Capcodes.h"
#include "codeplug/CodeplugImage.h"
#include "codeplug/PagerData.h"
#include "codeplug/Prompter.h"
#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/PagerProtocol.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnholm {

struct PagerOutcome;

// What an operation works on: copies, so the caller's image stays as it is until the outcome is
// applied. data carries the editor band, the synthesizer configuration, the versions of the last
// read (FirmwareVersion, the codeplug's recorded firmware version, PatchVersion, NewScale, the
// out-of-range timer marker) and the auto increment settings of a series.
struct PagerJob {
    CodeplugImage image;
    PagerData data;
    // Program Pager: read the written codeplug back before the reset and compare it with what
    // was sent. Off by default; it adds the read time of the whole codeplug to every run.
    bool verifyAfterWrite = false;
    // Program Pager: called once the pager is identified and checked, just before the first byte
    // is written to it (a series reserves the unit's addresses here). A text ends the run with
    // that text in an error box; the pager is not changed.
    std::function<std::optional<std::string>(const PagerOutcome& soFar)> beforeFirstWrite;
};

// Where the bytes go and who hears about it.
struct PagerSession {
    BytePort& port;
    Clock& clock;
    PagerLink& link; // carries the stop token
    Prompter& prompter;
    Progress& progress;
    // Purge, Close, Open at 1200 8N1, Purge. Returns false when the port could not be opened (the
    // port has shown its message). Empty for a port that needs no re-opening (in-process pager).
    std::function<bool()> reopen = {};
    // Shows the codeplug version label at once (before the success box); empty when the label is
    // taken from the outcome afterwards.
    std::function<void(const std::string& label)> showVersionLabel = {};
};

// A pager later than this program: the caller shows the pager's stamp in the version label while
// the warning is open, then restores the label.
struct StampRefusal {
    std::string pagerStamp;
    MessageBox box;
};

struct PagerOutcome {
    bool success = false;
    // The operation ended because it was asked to stop (its message has been shown).
    bool stopped = false;

    // The image as the operation left it, and whether it differs from the job's: a read replaces
    // it on success only; a programming run prepares it before writing, so even a failed run may
    // have changed it.
    CodeplugImage image;
    bool imageChanged = false;
    // The pager data as the operation left it (versions learnt, band found, patch version, ...).
    // Always applied: what the exchanges learnt holds even when a later step failed.
    PagerData data;

    // The pager's identity as far as the exchanges got.
    std::string firmwareText;
    int firmwareVersion = 0;
    std::string pagerStamp;
    std::optional<u8> bandByte;
    std::string serialNumber; // read from the pager (program) or in the codeplug read

    std::optional<StampRefusal> stampRefusal;

    // Program Pager: pagerTouched from the first byte of the first write on; partlyWritten when
    // the run then ended before every block was written (the pager must be programmed again);
    // allWritten when every block was written; resetConfirmed false when the pager never
    // acknowledged the reset (the codeplug is written, the pager must be switched off and on).
    bool pagerTouched = false;
    bool partlyWritten = false;
    bool allWritten = false;
    bool resetConfirmed = true;

    // What to redisplay: the whole active page (a read), the standby LED edits (NewScale
    // changed), the out-of-range timer edit, the battery edits, the address edits.
    bool redisplayPage = false;
    bool standbyLedChanged = false;
    std::optional<std::string> oorTimerText;
    std::optional<std::array<std::string, kBatteryCount>> batteryTexts;

    // The series: new addresses were taken for the next pager (the address edits show
    // nextAddresses), or the series reached the end of the address range.
    bool addressesAdvanced = false;
    bool seriesEnded = false;
    std::optional<CapcodeEdits> nextAddresses;
};

PagerOutcome ReadPager(const PagerJob& job, PagerSession& session);
PagerOutcome ProgramPager(const PagerJob& job, PagerSession& session);

// The texts that end a run early, after the system's own message if there is one.
extern const char* const kStoppedUntouched;
extern const char* const kPartlyWritten;
extern const char* const kResetUnconfirmed;
// The read-back of a verifying run: it could not be read, or a block differs from what was sent.
extern const char* const kVerifyReadFailed;
// A pager whose firmware is older than every patch this program has.
std::string firmwareTooOldText(int firmwareVersion);
std::string verifyMismatchText(const char* block, int address);

// One piece of the data block as it is written: at most 255 bytes.
struct Chunk {
    int address = 0;
    int length = 0;
};
// Cuts the data block from its start into pieces of 255 bytes, the last taking the remainder.
std::vector<Chunk> buildChunkTable(int start, int length);

// Whether the pager's patch version is later than this program can handle.
bool patchTooNewForRead(int firmwareVersion, int patchVersion);
bool patchTooNewForProgram(int firmwareVersion, int patchVersion);
// A data block read from a pager whose last two bytes hold the inverted sum of the rest. A
// programming run that was interrupted leaves a header that points at a block only partly
// written; its trailer is not a patch version.
bool dataBlockIntact(const u8* block, int length);

// Serial number bytes: digits and capitals (the codeplug's own) or letters of either case and
// digits (a pager's, copied into the codeplug before programming).
bool serialDigitsOrCapitals(const u8* ten);
bool serialAlphanumeric(const u8* ten);

} // namespace tarnholm
