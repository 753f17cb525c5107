#include "core/SqlHistory.h"

#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"
#include "core/TextFiles.h"

#include <QFile>

namespace zelvar::core {

namespace {

QString sqlLogFileName(int number)
{
    return QStringLiteral("SQLLOG%1.%2").arg(number, 2, 10, QLatin1Char('0')).arg(OptSqlFileExt);
}

bool isListed(const QString& fileName)
{
    for (const TLOGInfo& e : SqlHistoryList)
        if (e.FileName.compare(fileName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

QString sqlLogIndexPath()
{
    return SqlFolderPath(QStringLiteral("SQLLOG.IDX"));
}

QString newSqlLogFileName()
{
    QString name = sqlLogFileName(int(SqlHistoryList.size()) + 1);
    for (int number = 1; isListed(name); ++number)
        name = sqlLogFileName(number);
    return name;
}

} // namespace zelvar::core

bool LoadSqlLogIndex(const QString& FileName)
{
    if (!QFile::exists(FileName)) return false;
    const QStringList lines = zelvar::core::loadTextLines(FileName);
    ClearSqlLogList();
    const QString comma = QStringLiteral(",");
    for (const QString& line : lines) {
        TLOGInfo e;
        e.FileName = GetDelimitedItem(line, comma, 0);
        e.DateTime = GetDelimitedItem(line, comma, 1);
        e.Connection = GetDelimitedItem(line, comma, 2);
        if (e.Connection == e.DateTime) e.Connection.clear();
        SqlHistoryList.append(e);
    }
    return true;
}

void SaveSqlLog(const QString& DateTime, const QString& Connection, const QStringList& Lines)
{
    QString fileName;
    if (SqlHistoryList.size() < OptHistoryMax || SqlHistoryList.isEmpty()) {
        fileName = zelvar::core::newSqlLogFileName();
    } else {
        fileName = SqlHistoryList.last().FileName;
        SqlHistoryList.removeLast();
    }
    SqlHistoryList.prepend({fileName, DateTime, Connection});

    QStringList index;
    index.reserve(SqlHistoryList.size());
    for (const TLOGInfo& e : SqlHistoryList)
        index << e.FileName + QLatin1Char(',') + e.DateTime + QLatin1Char(',') + e.Connection;
    zelvar::core::saveSjisLines(zelvar::core::sqlLogIndexPath(), index);
    zelvar::core::saveSjisLines(SqlFolderPath(fileName), Lines);
}
