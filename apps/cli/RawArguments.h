#pragma once
// File names exactly as the user typed them. Qt decodes the command line as UTF-8, which turns a
// name such as "lat\xe9.dat" (Latin-1) into a different string; the file system wants the bytes.

#include <QString>

#include <string>

namespace tarnholm::cli {

// Keeps argv for localPath(); called once at the start of main.
void rememberRawArguments(int argc, char** argv);

// The bytes of the command-line argument that decodes to arg (or of the value after '=' in an
// "--option=VALUE" argument); arg in UTF-8 when no argument matches.
std::string localPath(const QString& arg);

} // namespace tarnholm::cli
