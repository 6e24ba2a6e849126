#pragma once
// Where the program keeps its settings and where the file dialogs start: the program's own folder
// when the user may write there, else the user's configuration folder (settings) and documents
// folder (dialogs), as an installed program on Linux needs.

#include <filesystem>

namespace tarnholm {

std::filesystem::path settingsFolder();
std::filesystem::path dialogFolder();

} // namespace tarnholm
