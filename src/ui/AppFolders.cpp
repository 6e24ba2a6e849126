#include "AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarnholm {

namespace {

bool programFolderWritable() {
    return QFileInfo(QCoreApplication::applicationDirPath()).isWritable();
}

std::filesystem::path programFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace

std::filesystem::path settingsFolder() {
    if (programFolderWritable())
        return programFolder();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return config.toStdString();
}

std::filesystem::path dialogFolder() {
    if (programFolderWritable())
        return programFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace tarnholm
