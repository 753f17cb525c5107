#include "components/Kalu32Loader.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>

QString Kalu32LibraryPath()
{
    const QString folder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
    return QDir(folder).filePath(QStringLiteral("libKalu32.so"));
}

std::unique_ptr<QLibrary> LoadKalu32Dll()
{
    auto library = std::make_unique<QLibrary>(Kalu32LibraryPath());
    if (!library->load()) return nullptr;
    return library;
}
