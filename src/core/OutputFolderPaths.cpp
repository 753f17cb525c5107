// Paths in the folders chosen in the output settings. Kept apart from the other
// path builders: the folder values belong to the output settings unit.
#include "Settings.h"

extern QString OptFilterFolder;
extern QString OptSqlFolder;

QString FilterFilePath(const QString& name)
{
    return OptFilterFolder + u'/' + name + QStringLiteral(".FIL");
}

QString SqlFolderPath(const QString& name)
{
    return IncludeBackslash(OptSqlFolder) + name;
}
