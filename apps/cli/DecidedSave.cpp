/*
 * Saves through CliSession::save with the prompter made quiet when --yes or --no answers the
 * replace question. With -v, it then reports each Yes/No answer given during this save as a line
 * on stderr.
 */
#include "DecidedSave.h"

#include <cstdio>

namespace tarnholm::cli {

SaveOutcome saveDecided(CliSession& session, const QString& output, std::optional<bool> forced,
                        bool verbose, const char* command) {
    // Only boxes added from here on belong to this save.
    const std::size_t before = session.prompter.boxes().size();
    // A quiet prompter prints no question that an option answers; errors still show.
    const bool wasQuiet = session.prompter.quiet();
    if (forced)
        session.prompter.setQuiet(true);
    const SaveOutcome out = session.save(output);
    // The caller's quiet setting is restored, so later boxes print as before.
    session.prompter.setQuiet(wasQuiet);
    if (!forced || !verbose)
        return out;
    const auto& boxes = session.prompter.boxes();
    // The Yes/No boxes from this save are treated as the replace question. Any answer other than
    // Yes is reported as "not replaced", and the .bak line appears only when a backup was made.
    for (std::size_t i = before; i < boxes.size(); ++i) {
        if (boxes[i].box.buttons != BoxButtons::YesNo)
            continue;
        const std::string path = out.path.string();
        if (boxes[i].answer != Answer::Yes)
            std::fprintf(stderr, "tarnholm-cli %s: %s exists; not replaced (--no)\n", command,
                         path.c_str());
        else if (out.backupMade)
            std::fprintf(stderr, "tarnholm-cli %s: %s replaced (--yes); the old file is %s.bak\n",
                         command, path.c_str(), path.c_str());
        else
            std::fprintf(stderr, "tarnholm-cli %s: %s replaced (--yes)\n", command, path.c_str());
    }
    return out;
}

} // namespace tarnholm::cli
