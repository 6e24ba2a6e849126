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
bool askTerminal(const char* prompt, char yesKey) {
    std::cerr << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    return !line.empty() && (line[0] == yesKey || line[0] == yesKey - 'a' + 'A');
}
} // namespace

Answer CliPrompter::show(const MessageBox& box) {
    ++m_shown;
    printBox(box);
    switch (box.buttons) {
    case BoxButtons::Ok:
        return Answer::Ok;
    case BoxButtons::YesNo:
        if (m_yes)
            return *m_yes ? Answer::Yes : Answer::No;
        if (isatty(STDIN_FILENO))
            return askTerminal("Yes or No? [y/N] ", 'y') ? Answer::Yes : Answer::No;
        return Answer::No;
    case BoxButtons::RetryCancel:
        if (m_retries > 0) {
            --m_retries;
            return Answer::Retry;
        }
        if (isatty(STDIN_FILENO))
            return askTerminal("Retry or Cancel? [r/C] ", 'r') ? Answer::Retry : Answer::Cancel;
        return Answer::Cancel;
    }
    return Answer::Ok;
}

} // namespace tarnholm::cli
