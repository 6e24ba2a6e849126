/*
 * Chooses the settings and dialog folders from where the program runs, checking the program folder
 * on disk and asking Qt for the user's own folders.
 */
#include "AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <system_error>

namespace tarnholm {

namespace fs = std::filesystem;

namespace {

bool writableFolder(const fs::path& folder) {
    return QFileInfo(QString::fromStdString(folder.string())).isWritable();
}

} // namespace

bool isInstalledProgram(const fs::path& programFolder) {
    std::error_code ec;
    return programFolder.filename() == "bin" &&
           fs::is_directory(programFolder.parent_path() / "share" / "tarnholmp", ec);
}

AppFolders appFolders(const fs::path& programFolder, const fs::path& userConfig,
                      const fs::path& userDocuments) {
    // A copy outside the installed layout uses its own folder for both only when that folder is
    // writable; otherwise the user's folders are used.
    if (!isInstalledProgram(programFolder) && writableFolder(programFolder))
        return {programFolder, programFolder};
    return {userConfig, userDocuments};
}

AppFolders runningAppFolders() {
    const fs::path program = QCoreApplication::applicationDirPath().toStdString();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when no documents folder exists.
    if (!QDir(documents).exists())
        documents = QDir::homePath();
    AppFolders folders = appFolders(program, config.toStdString(), documents.toStdString());
    // The configuration folder is created only when settings go there; the program folder already
    // exists.
    if (folders.settings != program)
        QDir().mkpath(QString::fromStdString(folders.settings.string()));
    return folders;
}

} // namespace tarnholm
