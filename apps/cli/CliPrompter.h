#pragma once
// Message boxes on a terminal: each box is printed to stderr as its caption in brackets on one
// line, then its text, then an empty line. Questions are answered from --yes/--no, or asked on the
// terminal when stdin is one, else answered with the safe choice (No, Cancel).

#include "codeplug/Prompter.h"

#include <optional>

namespace tarnholm::cli {

class CliPrompter : public Prompter {
public:
    // answer: forced Yes/No for Yes/No questions; retries: how many Retry answers a Retry/Cancel
    // box gets before Cancel.
    explicit CliPrompter(std::optional<bool> yes = std::nullopt, int retries = 0);
    Answer show(const MessageBox& box) override;
    int shown() const { return m_shown; }

private:
    std::optional<bool> m_yes;
    int m_retries;
    int m_shown = 0;
};

void printBox(const MessageBox& box);

} // namespace tarnholm::cli
