/*
 * Turns raw SGA rows, byte counts and redo log inputs into sums, display texts and SQL text. The
 * sums build up in a TSgaSizes that the caller owns and passes in again for row after row, while
 * the other functions keep no state and return a new string. The statement builders only compose
 * text; running it is left to the caller.
 */
#include "dba/DatabaseInfoFigures.h"

#include "core/FileUtils.h"
#include "platform/Format.h"

namespace zelvar::dba {

void AddSgaRow(TSgaSizes& f, const QString& pool, const QString& name, double bytes)
{
    f.Total += bytes;
    const QString p = pool.toUpper();
    const bool free = name.toUpper() == QLatin1String("FREE MEMORY");
    // Counts the row into its area and, for free memory, also into the area's free part. The free
    // figure is therefore contained in the area: 100 bytes in use and 20 free give 120 and 20.
    auto add = [&](double& area, double& areaFree) {
        area += bytes;
        if (free) areaFree += bytes;
    };
    if (p == QLatin1String("SHARED POOL"))
        add(f.SharedPool, f.SharedPoolFree);
    else if (p == QLatin1String("LARGE POOL"))
        add(f.LargePool, f.LargePoolFree);
    else if (p == QLatin1String("JAVA POOL"))
        add(f.JavaPool, f.JavaPoolFree);
    else if (p == QLatin1String("STREAMS POOL"))
        add(f.StreamsPool, f.StreamsPoolFree);
    else if (p.isEmpty()) {
        const QString n = name.toUpper();
        if (n == QLatin1String("FIXED_SGA"))
            f.FixedSga += bytes;
        else if (n == QLatin1String("BUFFER_CACHE"))
            f.BufferCache += bytes;
        else if (n == QLatin1String("LOG_BUFFER"))
            f.LogBuffer += bytes;
    }
}

QString KiloBytesText(double bytes)
{
    return FormatFloat(QStringLiteral("#,##0.000 KB"), RoundDecimal(3, bytes / 1024));
}

QString MegaBytesText(double bytes)
{
    return FormatFloat(QStringLiteral("#,##0.000 MB"), RoundDecimal(3, bytes / 1048576));
}

QString HitRatioText(const QString& value)
{
    bool ok = false;
    value.trimmed().toDouble(&ok);
    return QStringLiteral("( ") + (ok ? value.trimmed() : QStringLiteral("-")) + QStringLiteral(" % )");
}

QString ProposedRedoFileName(int newGroup, const QString& memberFile)
{
    const int slash =
        std::max(memberFile.lastIndexOf(QLatin1Char('/')), memberFile.lastIndexOf(QLatin1Char('\\')));
    // Without a slash in the member the folder is empty and a backslash is used: group 4 gives
    // \REDO04.LOG, while /u01/redo03.log gives /u01/REDO04.LOG.
    const QChar separator = slash >= 0 ? memberFile.at(slash) : QLatin1Char('\\');
    const QString folder = slash >= 0 ? memberFile.left(slash) : QString();
    return folder + separator + QStringLiteral("REDO") + (newGroup < 10 ? QStringLiteral("0") : QString()) +
           QString::number(newGroup) + QStringLiteral(".LOG");
}

QString AddRedoGroupStatement(const QString& group, const QString& file, const QString& size, bool megabytes,
                              bool reuse)
{
    // Doubled quotes keep the file name one SQL literal. All three values go in through a single
    // arg call, so a %1 inside a file name is not replaced again.
    QString sql = QStringLiteral("ALTER DATABASE ADD LOGFILE GROUP %1 '%2' SIZE %3")
                      .arg(group, QString(file).replace(QLatin1Char('\''), QStringLiteral("''")),
                           size + (megabytes ? QStringLiteral("M") : QStringLiteral("K")));
    if (reuse) sql += QStringLiteral(" REUSE");
    return sql;
}

QString AddRedoMemberStatement(const QString& file, bool reuse, const QString& group)
{
    return QStringLiteral("ALTER DATABASE ADD LOGFILE MEMBER '%1' %2 TO GROUP %3")
        .arg(QString(file).replace(QLatin1Char('\''), QStringLiteral("''")),
             reuse ? QStringLiteral("REUSE") : QString(), group);
}

} // namespace zelvar::dba
