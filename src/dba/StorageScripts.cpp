// The scripts of the tablespace and data file dialogs.
#include "dba/StorageScripts.h"

#include "core/ObjectTypes.h"

namespace zelvar::dba {

namespace {

// "M" for "MB", "K" for "KB", nothing for bytes (no unit chosen).
QString unitLetter(const QString& unit)
{
    // Only the first letter of the unit counts, so "MB" gives "M" and the size texts read 64K or
    // 5M in the statements.
    return unit.isEmpty() ? QString() : unit.left(1);
}

// The word "UNLIMITED" goes into the statement as it stands, while a number gets the megabyte
// letter: "200" becomes "200M". The comparison is exact, so the grid has to hold the word in
// capitals.
QString maxText(const QString& max)
{
    return max == QLatin1String("UNLIMITED") ? max : max + QLatin1Char('M');
}

// Joins the storage parameters that have a value with single spaces and leaves the empty fields
// out. INITIAL 64 with unit "KB" and PCTINCREASE 0 give "INITIAL 64K PCTINCREASE 0". An empty
// result tells the callers to write no storage clause.
QString storageText(const TabSpaceValues& v)
{
    QStringList parts;
    if (!v.initial.isEmpty()) parts << QStringLiteral("INITIAL ") + v.initial + unitLetter(v.initialUnit);
    if (!v.next.isEmpty()) parts << QStringLiteral("NEXT ") + v.next + unitLetter(v.nextUnit);
    if (!v.minExtents.isEmpty()) parts << QStringLiteral("MINEXTENTS ") + v.minExtents;
    if (!v.maxExtents.isEmpty()) parts << QStringLiteral("MAXEXTENTS ") + v.maxExtents;
    if (!v.pctIncrease.isEmpty()) parts << QStringLiteral("PCTINCREASE ") + v.pctIncrease;
    return parts.join(QLatin1Char(' '));
}

// Compares two number fields by value, so " 064" equals "64" and retyping a number is no change.
// The second test is needed because an empty field also converts to 0: clearing a field that held
// "0" must still count as a change.
bool sameNumber(const QString& a, const QString& b)
{
    return a.trimmed().toLongLong() == b.trimmed().toLongLong() &&
           a.trimmed().isEmpty() == b.trimmed().isEmpty();
}

// Units are compared as texts beside their numbers, so replacing 1 MB by 1024 KB counts as a
// change although both sizes are equal.
bool storageChanged(const TabSpaceValues& v, const TabSpaceValues& l)
{
    return !sameNumber(v.initial, l.initial) || v.initialUnit != l.initialUnit ||
           !sameNumber(v.next, l.next) || v.nextUnit != l.nextUnit ||
           !sameNumber(v.pctIncrease, l.pctIncrease) || !sameNumber(v.minExtents, l.minExtents) ||
           !sameNumber(v.maxExtents, l.maxExtents);
}

// Kept apart from storageChanged because the minimum extent has its own ALTER statement and is not
// part of the DEFAULT STORAGE list.
bool minExtentChanged(const TabSpaceValues& v, const TabSpaceValues& l)
{
    return !sameNumber(v.minExtlen, l.minExtlen) || v.minExtlenUnit != l.minExtlenUnit;
}

QString fileSize(qint64 value, const QString& unit)
{
    return QString::number(value) + unitLetter(unit);
}

bool maxChanged(const DataFileValues& v, const DataFileValues& l)
{
    // an unlimited maximum is always given again, while the file grows
    if (!v.autoExtend) return false;
    // Going from unlimited to 100 MB is caught by l.unlimited, even where the numbers behind both
    // settings happen to be the same.
    return v.unlimited || l.unlimited || v.max != l.max || v.maxUnit != l.maxUnit;
}

// The increment counts only while the file grows, because AUTOEXTEND OFF takes no NEXT clause.
bool storageScriptsNextChanged(const DataFileValues& v, const DataFileValues& l)
{
    return v.autoExtend && (v.next != l.next || v.nextUnit != l.nextUnit);
}

} // namespace

QString QuoteFileName(const QString& file)
{
    QString quoted = file;
    // Doubling has to come before the outer quotes are added, or those would be doubled too:
    // o'k.dbf becomes 'o''k.dbf'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Builds one statement spread over several lines, where only the final "/" ends it. The clauses
// therefore carry no terminator of their own.
QStringList BuildCreateTabSpaceScript(const TabSpaceValues& v)
{
    QStringList s;
    const QString name = QuoteObjectName(v.name);
    s << (v.type == 2 ? QStringLiteral("CREATE UNDO TABLESPACE %1") : QStringLiteral("CREATE TABLESPACE %1"))
             .arg(name);
    // Marks the first row that is written, not the first row of the grid, since rows without a
    // file name are skipped. That row gets the keyword DATAFILE, and later ones get eight spaces,
    // the keyword's length, to line up below it.
    bool first = true;
    for (const TabSpaceFileRow& r : v.rows) {
        if (r.file.isEmpty()) continue;
        // All five texts are put in by a single arg call, so a "%1" inside a file name is not
        // taken for a placeholder.
        s << QStringLiteral("%1 %2 SIZE %3M AUTOEXTEND ON NEXT %4M MAXSIZE %5,")
                 .arg(first ? QStringLiteral("DATAFILE") : QString(8, QLatin1Char(' ')),
                      QuoteFileName(r.file), r.size, r.next, maxText(r.max));
        first = false;
    }
    // Without a written row the last line is the CREATE line itself, which must keep its last
    // character.
    if (!first) s.last().chop(1); // the comma of the last file
    if (v.type == 0) s << QStringLiteral("PERMANENT");
    if (v.type == 1) s << QStringLiteral("TEMPORARY");
    const QString storage = storageText(v);
    if (!storage.isEmpty()) s << QStringLiteral("DEFAULT STORAGE(%1)").arg(storage);
    s << QStringLiteral("MINIMUM EXTENT %1").arg(v.minExtlen + unitLetter(v.minExtlenUnit));
    s << (v.logging ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING"));
    s << (v.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    s << QStringLiteral("/");
    return s;
}

// Rows past the loaded ones count only once they name a file, so an empty extra line in the grid
// is no change. For loaded rows the size, increment and maximum are compared as texts.
bool TabSpaceChanged(const TabSpaceValues& v, const TabSpaceValues& l)
{
    if (v.name != l.name) return true;
    for (qsizetype i = l.rows.size(); i < v.rows.size(); ++i)
        if (!v.rows[i].file.isEmpty()) return true;
    for (qsizetype i = 0; i < l.rows.size() && i < v.rows.size(); ++i) {
        const TabSpaceFileRow &a = v.rows[i], &b = l.rows[i];
        if (a.size != b.size || a.next != b.next || a.max != b.max) return true;
    }
    return v.type != l.type || v.online != l.online || v.logging != l.logging || v.readOnly != l.readOnly ||
           storageChanged(v, l) || minExtentChanged(v, l);
}

QStringList BuildAlterTabSpaceScript(const TabSpaceValues& v, const TabSpaceValues& l, QString* Error)
{
    QStringList s;
    // An empty result has two meanings: nothing changed, or the change was refused. Only the
    // refusal writes to Error.
    if (!TabSpaceChanged(v, l)) return s;
    const QString name = QuoteObjectName(v.name);
    auto add = [&s](const QString& statement) { s << statement << QStringLiteral("/"); };
    // Tested before any statement is built, so a refused change leaves no partial script. A
    // tablespace loaded with kind 255 passes as long as its type stays the same.
    if (v.type != l.type && (v.type == 2 || v.type > 2)) {
        // an existing tablespace does not become an undo tablespace
        if (Error) *Error = QStringLiteral("既存の表領域をＵＮＤＯ表領域に変更することはできません。");
        return {};
    }
    // The loaded files fill the first rows, so with two loaded files the new ones start at index
    // 2. This relies on the grid keeping the loaded order.
    for (qsizetype i = l.rows.size(); i < v.rows.size(); ++i) {
        const TabSpaceFileRow& r = v.rows[i];
        if (r.file.isEmpty()) continue;
        add(QStringLiteral("ALTER TABLESPACE %1 ADD DATAFILE %2 SIZE %3M AUTOEXTEND ON NEXT %4M MAXSIZE %5")
                .arg(name, QuoteFileName(r.file), r.size, r.next, maxText(r.max)));
    }
    // The smaller count keeps both indexes in range if the grid has fewer rows than were loaded.
    // The statements take the file name from the loaded row, which is the name the database knows.
    const qsizetype loaded = std::min(l.rows.size(), v.rows.size());
    for (qsizetype i = 0; i < loaded; ++i)
        if (v.rows[i].size != l.rows[i].size)
            add(QStringLiteral("ALTER DATABASE DATAFILE %1 RESIZE %2M")
                    .arg(QuoteFileName(l.rows[i].file), v.rows[i].size));
    for (qsizetype i = 0; i < loaded; ++i)
        if (v.rows[i].next != l.rows[i].next)
            add(QStringLiteral("ALTER DATABASE DATAFILE %1 AUTOEXTEND ON NEXT %2M")
                    .arg(QuoteFileName(l.rows[i].file), v.rows[i].next));
    for (qsizetype i = 0; i < loaded; ++i)
        if (v.rows[i].max != l.rows[i].max)
            add(QStringLiteral("ALTER DATABASE DATAFILE %1 AUTOEXTEND ON  MAXSIZE %2")
                    .arg(QuoteFileName(l.rows[i].file), maxText(v.rows[i].max)));
    if (v.logging != l.logging)
        add(QStringLiteral("ALTER TABLESPACE %1 %2")
                .arg(name, v.logging ? QStringLiteral("LOGGING") : QStringLiteral("NOLOGGING")));
    // Types from 2 upwards have already returned above, so anything other than 0 means temporary
    // here.
    if (v.type != l.type)
        add(QStringLiteral("ALTER TABLESPACE %1 %2")
                .arg(name, v.type == 0 ? QStringLiteral("PERMANENT") : QStringLiteral("TEMPORARY")));
    if (v.online != l.online)
        add(QStringLiteral("ALTER TABLESPACE %1 %2")
                .arg(name, v.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")));
    if (v.readOnly != l.readOnly)
        add(QStringLiteral("ALTER TABLESPACE %1 %2")
                .arg(name, v.readOnly ? QStringLiteral("READ ONLY") : QStringLiteral("READ WRITE")));
    // The clause repeats every filled storage field, not just the changed one. If all fields were
    // cleared there is nothing to put between the brackets and no statement is written.
    if (storageChanged(v, l) && !storageText(v).isEmpty())
        add(QStringLiteral("ALTER TABLESPACE %1 DEFAULT STORAGE (%2)").arg(name, storageText(v)));
    if (minExtentChanged(v, l) && !v.minExtlen.isEmpty())
        add(QStringLiteral("ALTER TABLESPACE %1 MINIMUM EXTENT %2")
                .arg(name, v.minExtlen + unitLetter(v.minExtlenUnit)));
    return s;
}

QStringList BuildCreateDataFileScript(const DataFileValues& v)
{
    QStringList s;
    QString head = QStringLiteral("ALTER TABLESPACE %1 ADD DATAFILE %2 SIZE %3 %4")
                       .arg(QuoteObjectName(v.tablespace), QuoteFileName(v.file),
                            fileSize(v.size, v.sizeUnit), v.reuse ? QStringLiteral("REUSE") : QString());
    // Without REUSE the fourth placeholder is empty and leaves a space after the size, which is
    // cut off here.
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    s << head;
    if (v.autoExtend)
        s << QStringLiteral("AUTOEXTEND ON NEXT %1 MAXSIZE %2")
                 .arg(fileSize(v.next, v.nextUnit),
                      v.unlimited ? QStringLiteral("UNLIMITED") : fileSize(v.max, v.maxUnit));
    s << QStringLiteral("/");
    return s;
}

bool DataFileChanged(const DataFileValues& v, const DataFileValues& l)
{
    return v.file != l.file || v.state != l.state || v.size != l.size || v.sizeUnit != l.sizeUnit ||
           v.autoExtend != l.autoExtend || storageScriptsNextChanged(v, l) || maxChanged(v, l);
}

// Writes up to three separate statements, for the state, the size and the growth, each only if its
// own values differ.
QStringList BuildAlterDataFileScript(const DataFileValues& v, const DataFileValues& l)
{
    QStringList s;
    const QString file = QuoteFileName(v.file);
    auto add = [&s](const QString& statement) { s << statement << QStringLiteral("/"); };
    if (v.state != l.state)
        add(QStringLiteral("ALTER DATABASE DATAFILE %1 %2")
                .arg(file, v.state == 1 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE")));
    if (v.size != l.size || v.sizeUnit != l.sizeUnit)
        add(QStringLiteral("ALTER DATABASE DATAFILE %1 RESIZE %2").arg(file, fileSize(v.size, v.sizeUnit)));
    // switching autoextension off says only that; on, with what changed
    if (v.autoExtend != l.autoExtend || storageScriptsNextChanged(v, l) || maxChanged(v, l)) {
        // The parts are appended to one statement. Switching growth on with 10 MB and no limit
        // gives AUTOEXTEND ON NEXT 10M MAXSIZE UNLIMITED.
        QString text = QStringLiteral("ALTER DATABASE DATAFILE %1 AUTOEXTEND %2")
                           .arg(file, v.autoExtend ? QStringLiteral("ON") : QStringLiteral("OFF"));
        if (v.autoExtend && storageScriptsNextChanged(v, l))
            text += QStringLiteral(" NEXT ") + fileSize(v.next, v.nextUnit);
        if (v.autoExtend && maxChanged(v, l))
            text += QStringLiteral(" MAXSIZE ") +
                    (v.unlimited ? QStringLiteral("UNLIMITED") : fileSize(v.max, v.maxUnit));
        add(text);
    }
    return s;
}

void SplitFileSize(qint64 bytes, qint64& value, QString& unit)
{
    // Zero needs its own branch, since it divides evenly by a megabyte and would come out as "MB".
    // The larger unit is tried first: 5242880 gives 5 MB, 1572864 gives 1536 KB, and 1536 stays in
    // bytes.
    if (bytes == 0) {
        value = 0;
        unit = QStringLiteral("KB");
    } else if (bytes % 1048576 == 0) {
        value = bytes / 1048576;
        unit = QStringLiteral("MB");
    } else if (bytes % 1024 == 0) {
        value = bytes / 1024;
        unit = QStringLiteral("KB");
    } else {
        value = bytes;
        unit.clear();
    }
}

QString ServerFolderOf(const QString& path)
{
    const qsizetype at = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                   path.lastIndexOf(QLatin1Char(':'))});
    return at < 0 ? QString() : path.left(at + 1);
}

} // namespace zelvar::dba

#include "core/StorageAdmin.h"

namespace zelvar::dba {

DataFileValues DataFileValuesOf(const TDataFileDefInfo& Def, int BlockSize)
{
    DataFileValues v;
    v.tablespace = Def.TablespaceName;
    v.file = Def.FileName;
    SplitFileSize(Def.Size, v.size, v.sizeUnit);
    v.state = Def.StatusIndex;
    v.autoExtend = Def.AutoExtend;
    if (v.autoExtend) {
        // The increment is stored in blocks: 1280 blocks of 8192 bytes are 10485760 bytes, shown
        // as 10 MB. The cast comes before the multiplication because 262144 such blocks already
        // exceed a 32-bit int.
        SplitFileSize(qint64(Def.IncrementBy) * BlockSize, v.next, v.nextUnit);
        v.unlimited = ExceedsMaxDatafileBlocks(Def.MaxBlocks);
        if (v.unlimited) {
            v.max = 0;
            v.maxUnit = QStringLiteral("MB");
        } else
            SplitFileSize(Def.MaxSize, v.max, v.maxUnit);
    } else {
        v.next = 0;
        v.nextUnit = QStringLiteral("KB");
        v.unlimited = true;
        v.max = 0;
        v.maxUnit = QStringLiteral("MB");
    }
    return v;
}

} // namespace zelvar::dba
