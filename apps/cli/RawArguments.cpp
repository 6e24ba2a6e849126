/*
 * Keeps argv in a function-local static vector and maps a decoded argument back to its raw bytes
 * by decoding each stored argument in turn and comparing.
 */
#include "RawArguments.h"

#include <vector>

namespace tarnholm::cli {

namespace {
std::vector<std::string>& rawArguments() {
    static std::vector<std::string> args;
    return args;
}
} // namespace

void rememberRawArguments(int argc, char** argv) {
    rawArguments().assign(argv, argv + argc);
}

std::string localPath(const QString& arg) {
    for (const std::string& raw : rawArguments()) {
        if (QString::fromLocal8Bit(raw) == arg)
            return raw;
        const std::size_t eq = raw.find('=');
        // A dash-prefixed argument such as "--log=x" also matches on the bytes after its first
        // '='.
        if (raw.rfind("-", 0) == 0 && eq != std::string::npos &&
            QString::fromLocal8Bit(raw.substr(eq + 1)) == arg)
            return raw.substr(eq + 1);
    }
    return arg.toStdString();
}

} // namespace tarnholm::cli
