// The rollback segment and directory scripts.
#include "dba/SegmentScripts.h"

#include "core/ObjectTypes.h"

namespace zelvar::dba {

namespace {

// Builds SQL script lines from the values of the rollback segment and directory dialogs, without
// touching the database. The create path writes out the full storage list, while the alter path
// passes the edited and the loaded values through the same comparison helpers twice: first to
// decide whether there is anything to do, then to pick the clauses. Sizes go through one
// formatter, so a number and its unit letter are joined the same way in both paths.
QString sizeText(qint64 value, const QString& unit)
{
    return QString::number(value) + SizeUnitLetter(unit);
}

bool maximumChanged(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded)
{
    return v.unlimited || v.maxExtents != loaded.maxExtents;
}

// Number and unit are compared separately, not as a byte count: 1 MB against a loaded 1024 KB
// counts as a change and writes NEXT 1M.
bool nextChanged(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded)
{
    return v.next != loaded.next || v.nextUnit != loaded.nextUnit;
}

bool optimalChanged(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded)
{
    return v.optimal != loaded.optimal || v.optimalUnit != loaded.optimalUnit;
}

QString maximumText(const RollbackSegmentValues& v)
{
    return v.unlimited ? QStringLiteral("MAXEXTENTS UNLIMITED")
                       : QStringLiteral("MAXEXTENTS ") + QString::number(v.maxExtents);
}

} // namespace

// Text other than MB or KB, the empty one included, gives no suffix, which Oracle reads as bytes:
// 512 with "KB" becomes 512K, 512 with "B" stays 512.
QString SizeUnitLetter(const QString& unit)
{
    if (unit == QLatin1String("MB")) return QStringLiteral("M");
    if (unit == QLatin1String("KB")) return QStringLiteral("K");
    return QString();
}

QStringList BuildCreateSegmentScript(const RollbackSegmentValues& v)
{
    QStringList script;
    const QString name = QuoteObjectName(v.name);
    script << (v.isPublic ? QStringLiteral("CREATE PUBLIC ROLLBACK SEGMENT %1")
                          : QStringLiteral("CREATE ROLLBACK SEGMENT %1"))
                  .arg(name);
    script << QStringLiteral("TABLESPACE %1").arg(QuoteObjectName(v.tablespace));
    const QString storage =
        QStringLiteral("INITIAL ") + sizeText(v.initial, v.initialUnit) + QStringLiteral(" NEXT ") +
        sizeText(v.next, v.nextUnit) + QStringLiteral(" OPTIMAL ") + sizeText(v.optimal, v.optimalUnit) +
        QStringLiteral(" MINEXTENTS ") + QString::number(v.minExtents) + QLatin1Char(' ') + maximumText(v);
    script << QStringLiteral("STORAGE(%1)").arg(storage) << QStringLiteral("/");
    if (v.state == 0)
        script << QStringLiteral("ALTER ROLLBACK SEGMENT %1 ONLINE").arg(name) << QStringLiteral("/");
    return script;
}

bool SegmentChanged(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded)
{
    return v.state != loaded.state || nextChanged(v, loaded) || optimalChanged(v, loaded) ||
           maximumChanged(v, loaded);
}

// Storage clauses are gathered first so that one ALTER carries them all. With NEXT going from 512
// KB to 1 MB and nothing else changed, the second line is STORAGE(NEXT 1M).
QStringList BuildAlterSegmentScript(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded)
{
    QStringList script;
    if (!SegmentChanged(v, loaded)) return script;
    const QString name = QuoteObjectName(v.name);
    QStringList storage;
    if (nextChanged(v, loaded)) storage << QStringLiteral("NEXT ") + sizeText(v.next, v.nextUnit);
    if (optimalChanged(v, loaded)) storage << QStringLiteral("OPTIMAL ") + sizeText(v.optimal, v.optimalUnit);
    if (maximumChanged(v, loaded)) storage << maximumText(v);
    // A change of state alone leaves the list empty, and an empty STORAGE() would not be valid
    // SQL.
    if (!storage.isEmpty())
        script << QStringLiteral("ALTER ROLLBACK SEGMENT %1").arg(name)
               << QStringLiteral("STORAGE(%1)").arg(storage.join(QLatin1Char(' '))) << QStringLiteral("/");
    if (v.state != loaded.state)
        script << QStringLiteral("ALTER ROLLBACK SEGMENT %1 %2")
                      .arg(name, v.state == 1 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"))
               << QStringLiteral("/");
    return script;
}

QString ShrinkClause(const RollbackSegmentValues& v)
{
    return QStringLiteral("SHRINK TO ") + sizeText(v.optimal, v.optimalUnit);
}

QStringList BuildDirectoryScript(const QString& name, const QString& path, bool replace)
{
    QString literal = path;
    // Doubling comes before the path is put between quotes: /a'b is written as '/a''b'.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {
        (replace ? QStringLiteral("CREATE OR REPLACE DIRECTORY %1") : QStringLiteral("CREATE DIRECTORY %1"))
            .arg(QuoteObjectName(name)),
        QStringLiteral("AS '%1'").arg(literal), QStringLiteral("/")};
}

} // namespace zelvar::dba
