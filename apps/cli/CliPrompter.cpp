/*
 * Implements Prompter for a terminal. show gets an answer from answer() and records every box with
 * that answer, whether or not it was printed. wouldPrint repeats answer's printing decisions
 * without printing or asking anything, so the two must change together.
 */
#include "CliPrompter.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace tarnholm::cli {

CliPrompter::CliPrompter(std::optional<bool> yes, int retries) : m_yes(yes), m_retries(retries) {}

void printBox(const MessageBox& box) {
    std::cerr << "[" << box.caption << "]\n" << box.text << "\n\n" << std::flush;
}

namespace {
// The system's information boxes carry the caption "Information" (most without the icon).
bool isInformation(const MessageBox& box) {
    return box.icon == BoxIcon::Information || box.caption == "Information";
}

bool askTerminal(const char* prompt, char yesKey) {
    std::cerr << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    // Only the first character counts, in either case: 'y' - 'a' + 'A' gives 'Y'. An empty line or
    // end of input gives the negative answer.
    return !line.empty() && (line[0] == yesKey || line[0] == yesKey - 'a' + 'A');
}
} // namespace

bool CliPrompter::wouldPrint(const MessageBox& box) const {
    // In quiet mode, Ok boxes print unless they are information, Yes/No boxes print only when no
    // answer is forced, and all other boxes print.
    if (!m_quiet)
        return true;
    if (box.buttons == BoxButtons::Ok)
        return !isInformation(box);
    return box.buttons != BoxButtons::YesNo || !m_yes;
}

Answer CliPrompter::show(const MessageBox& box) {
    bool printed = false;
    const Answer a = answer(box, printed);
    m_boxes.push_back({box, a});
    return a;
}

Answer CliPrompter::answer(const MessageBox& box, bool& printed) {
    // A box is printed before it is answered, so a question asked on the terminal has its text.
    auto print = [&](bool wanted) {
        if (wanted && !printed)
            printBox(box);
        // printed makes sure a box is printed at most once, however many branches ask for it.
        printed = printed || wanted;
    };
    switch (box.buttons) {
    case BoxButtons::Ok:
        print(!m_quiet || !isInformation(box));
        return Answer::Ok;
    case BoxButtons::YesNo:
        if (m_yes) {
            print(!m_quiet);
            return *m_yes ? Answer::Yes : Answer::No;
        }
        print(true);
        if (isatty(STDIN_FILENO))
            return askTerminal("Yes or No? [y/N] ", 'y') ? Answer::Yes : Answer::No;
        return Answer::No;
    case BoxButtons::RetryCancel:
        print(true);
        // Retries count down over the session: with retries = 2, two Retry/Cancel boxes get Retry,
        // and the third is asked on the terminal or cancelled.
        if (m_retries > 0) {
            --m_retries;
            return Answer::Retry;
        }
        if (isatty(STDIN_FILENO))
            return askTerminal("Retry or Cancel? [r/C] ", 'r') ? Answer::Retry : Answer::Cancel;
        return Answer::Cancel;
    }
    // A button set the switch does not handle is printed and answered Ok.
    print(true);
    return Answer::Ok;
}

} // namespace tarnholm::cli
