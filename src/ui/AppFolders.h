#pragma once
// Where the program keeps its settings (TarnholmP.ini and the ports/ links) and where the file
// dialogs start. A copy run from its build or an unpacked folder keeps both beside the program, as
// Windows-era tools do; an installed program (PREFIX/bin with PREFIX/share/tarnholmp beside it)
// never writes into bin/ and uses the user's configuration and documents folders instead. So does
// a copy whose folder the user may not write to.

#include <filesystem>

namespace tarnholm {

struct AppFolders {
    std::filesystem::path settings;
    std::filesystem::path dialogs;
};

// A program folder named "bin" with "share/tarnholmp" beside it.
bool isInstalledProgram(const std::filesystem::path& programFolder);

// The folders for a program in programFolder, given the user's configuration folder for this
// program and the user's documents folder.
AppFolders appFolders(const std::filesystem::path& programFolder,
                      const std::filesystem::path& userConfig,
                      const std::filesystem::path& userDocuments);

// The folders of the running program (the application object must exist); creates the user's
// configuration folder when the settings go there.
AppFolders runningAppFolders();

} // namespace tarnholm
