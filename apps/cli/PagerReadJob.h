#pragma once
// A command built on Read Pager that does something else with the codeplug than save it (compare).
// It takes the pager options of read (--port, auto included, --trace, --retries, --json, -q, -v)
// and one FILE; the pager is read as the read command reads it, and nothing is written to it.

#include "CommandParser.h"

#include "codeplug/CodeplugImage.h"

#include <QJsonObject>

#include <optional>

namespace tarnholm::cli {

class PagerReadJob {
public:
    virtual ~PagerReadJob() = default;
    // After the options are parsed, before the pager is touched: a status ends the command there.
    virtual std::optional<int> prepare(const CommandParser& parser) = 0;
    // With the pager's codeplug as the read command would save it (the save stamps it and stores
    // its firmware version and checksums): prints the outcome (not with --json), returns the
    // status.
    virtual int judge(const CodeplugImage& pager, bool json) = 0;
    // The job's part of the --json result; pagerRead is false when the read failed.
    virtual void addToJson(QJsonObject& result, bool pagerRead) const = 0;
};

// Adds the pager options to parser, parses args, lets the job prepare, reads the pager and hands
// the codeplug to the job. A failed read, or no single pager for --port auto, gives 2 (Trouble):
// those are not the job's answer.
int runOnPagerRead(CommandParser& parser, const QStringList& args, PagerReadJob& job);

} // namespace tarnholm::cli
