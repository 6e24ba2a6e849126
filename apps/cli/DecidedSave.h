#pragma once
// Saving where --yes or --no has already answered the replace question: the question is not
// printed; with -v one line says what was decided.

#include "CliFiles.h"

#include <QString>

#include <optional>

namespace tarnholm::cli {

// CliSession::save to output. forced: the answer --yes/--no gives (nullopt: the question is
// printed and asked as always). command: "edit", "read", for the -v line.
SaveOutcome saveDecided(CliSession& session, const QString& output, std::optional<bool> forced,
                        bool verbose, const char* command);

} // namespace tarnholm::cli
