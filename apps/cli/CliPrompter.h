#pragma once
// Message boxes on a terminal: each box is printed to stderr as its caption in brackets on one
// line, then its text, then an empty line. Questions are answered from --yes/--no, or asked on the
// terminal when stdin is one, else answered with the safe choice (No, Cancel). Every box is also
// kept with its answer, for the --json result.

#include "codeplug/Prompter.h"

#include <optional>
#include <vector>

namespace tarnholm::cli {

struct ShownBox {
    MessageBox box;
    Answer answer = Answer::Ok;
};

class CliPrompter : public Prompter {
public:
    // answer: forced Yes/No for Yes/No questions; retries: how many Retry answers a Retry/Cancel
    // box gets before Cancel.
    explicit CliPrompter(std::optional<bool> yes = std::nullopt, int retries = 0);
    Answer show(const MessageBox& box) override;
    // Quiet (-q): only what went wrong is printed; information boxes and questions the options
    // answered are kept for the result but not printed.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool quiet() const { return m_quiet; }
    // Whether show(box) would print it.
    bool wouldPrint(const MessageBox& box) const;
    const std::vector<ShownBox>& boxes() const { return m_boxes; }

private:
    Answer answer(const MessageBox& box, bool& printed);

    std::optional<bool> m_yes;
    int m_retries;
    bool m_quiet = false;
    std::vector<ShownBox> m_boxes;
};

void printBox(const MessageBox& box);

} // namespace tarnholm::cli
