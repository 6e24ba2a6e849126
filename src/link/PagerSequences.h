#pragma once
// Read Pager and Program Pager: the two operations that move a whole codeplug between the
// program and a pager. Each is a plain function of the editor (image and state), the port, the
// clock, the prompter and the gauge; it shows exactly one message per failure (or none where the
// operation simply ends) and tells the caller what to redisplay.

#include "codeplug/Prompter.h"
#include "editor/EditorModel.h"
#include "link/BytePort.h"
#include "link/Clock.h"
#include "link/PagerProtocol.h"

#include <functional>
#include <vector>

namespace tarnholm {

struct PagerSession {
    BytePort& port;
    Clock& clock;
    PagerLink& link;
    EditorModel& editor;
    Prompter& prompter;
    Progress& progress;
    // Purge, Close, Open at 1200 8N1, Purge. Returns false when the port could not be opened (the
    // port has shown its message). Empty for a port that needs no re-opening (in-process pager).
    std::function<bool()> reopen;
};

struct SequenceOutcome {
    bool success = false;
    // The codeplug image was changed (Program Pager prepares the image before writing it, so a
    // failed run may still have changed it); the editor must be redisplayed.
    bool imageChanged = false;
};

SequenceOutcome ReadPager(PagerSession& session);
SequenceOutcome ProgramPager(PagerSession& session);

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

// Serial number bytes: digits and capitals (the codeplug's own) or letters of either case and
// digits (a pager's, copied into the codeplug before programming).
bool serialDigitsOrCapitals(const u8* ten);
bool serialAlphanumeric(const u8* ten);

} // namespace tarnholm
