#include "core/SqlHistory.h"

#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"
#include "core/TextFiles.h"

#include "core/EventLog.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QRegularExpression>

namespace zelvar::core {

namespace {

// A history file name: "SQLLOG", at least two digits and an extension of letters,
// digits or "_" (or none). Anything else in the index could name a file outside
// the history (a path, "..") that the next save would overwrite.
bool isSqlLogFileName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^SQLLOG[0-9]{2,9}(\\.[A-Za-z0-9_]{1,16})?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(name).hasMatch();
}

QString sqlLogFileName(int number)
{
    const QString name =
        QStringLiteral("SQLLOG%1.%2").arg(number, 2, 10, QLatin1Char('0')).arg(OptSqlFileExt);
    // An extension option that is not a plain extension falls back to the default one.
    return isSqlLogFileName(name) ? name
                                  : QStringLiteral("SQLLOG%1.SQL").arg(number, 2, 10, QLatin1Char('0'));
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
    int dropped = 0;
    QString firstDropped;
    for (const QString& line : lines) {
        TLOGInfo e;
        e.FileName = GetDelimitedItem(line, comma, 0);
        e.DateTime = GetDelimitedItem(line, comma, 1);
        e.Connection = GetDelimitedItem(line, comma, 2);
        if (e.Connection == e.DateTime) e.Connection.clear();
        // Only history files, each once: two entries on one file would overwrite each other.
        if (!zelvar::core::isSqlLogFileName(e.FileName) || zelvar::core::isListed(e.FileName)) {
            if (line.isEmpty()) continue;
            if (dropped++ == 0) firstDropped = e.FileName;
            continue;
        }
        SqlHistoryList.append(e);
    }
    if (dropped > 0)
        WriteEventLog(
            1, QStringLiteral("SQL履歴"),
            QStringLiteral("SQL履歴の索引 ( %1 ) の %2 行は履歴ファイルを指していないため読み飛ばしました。"
                           "(最初の行のファイル名: %3)")
                .arg(FileName, QString::number(dropped), zelvar::platform::cutToSjisBytes(firstDropped, 64)));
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
