#pragma once
// The machine-readable result of a command (--json): its exit status, every message box it
// showed with the answer it got, and what it learnt (the pager's identity, the addresses).

#include "CliPrompter.h"

#include "codeplug/CodeplugImage.h"
#include "link/PagerSequences.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tarnholm::cli {

// "ok", "failed", "usage", "partlyWritten", "resetUnconfirmed" for exit status 0..4.
QString statusName(int status);

// A result object: {"command": ..., "status": N, "result": name, "messages": [...]}.
QJsonObject resultJson(const QString& command, int status, const std::vector<ShownBox>& boxes);

// Each box as {"caption", "text", "icon", "answer"}.
QJsonArray boxesJson(const std::vector<ShownBox>& boxes);

// The six codes: {"A": {"address": "1234560", "enabled": true}, ...}.
QJsonObject addressesJson(const CodeplugImage& image);

// What the exchanges learnt of the pager: firmware text and version, stamp, band byte, serial
// number (null where the run did not get that far).
QJsonObject pagerJson(const PagerOutcome& outcome);

// Prints the object to standard output, indented.
void printJson(const QJsonObject& object);

} // namespace tarnholm::cli
