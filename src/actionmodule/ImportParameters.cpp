#include "actionmodule/ImportParameters.h"

#include "actionmodule/ExportParameters.h"
#include "platform/IniFile.h"

namespace zelvar::dumpkit {

namespace {

const QString kSection = QStringLiteral("Import");

QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// "NAME=(", one quoted value a line with "," after all but the last, ")".
void appendList(QStringList& lines, const QString& name, const QStringList& values)
{
    lines << name + QStringLiteral("=(");
    for (qsizetype i = 0; i < values.size(); ++i)
        lines << QLatin1Char('"') + values[i] + QLatin1Char('"') +
                     (i + 1 < values.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(")");
}

} // namespace

ImportOptions readImportOptions(const TCustomIniFile& ini)
{
    ImportOptions o;
    o.buffer = ini.ReadString(kSection, QStringLiteral("Buffer"), o.buffer);
    o.recordLength = ini.ReadString(kSection, QStringLiteral("RecordLength"), o.recordLength);
    o.grants = ini.ReadBool(kSection, QStringLiteral("Grants"), o.grants);
    o.indexes = ini.ReadBool(kSection, QStringLiteral("Indexes"), o.indexes);
    o.rows = ini.ReadBool(kSection, QStringLiteral("Rows"), o.rows);
    o.constraints = ini.ReadBool(kSection, QStringLiteral("Constraints"), o.constraints);
    o.incType = ini.ReadInteger(kSection, QStringLiteral("IncType"), o.incType);
    if (o.incType < 0 || o.incType > 2) o.incType = 0;
    o.indexFile = ini.ReadString(kSection, QStringLiteral("IndexFile"), o.indexFile);
    o.ignore = ini.ReadBool(kSection, QStringLiteral("Ignore"), o.ignore);
    o.commit = ini.ReadBool(kSection, QStringLiteral("Commit"), o.commit);
    o.destroy = ini.ReadBool(kSection, QStringLiteral("Destroy"), o.destroy);
    o.background = ini.ReadBool(kSection, QStringLiteral("Background"), o.background);
    o.parDelete = ini.ReadBool(kSection, QStringLiteral("ParDelete"), o.parDelete);
    o.logDelete = ini.ReadBool(kSection, QStringLiteral("LogDelete"), o.logDelete);
    o.program = ini.ReadString(kSection, QStringLiteral("Program"), o.program);
    return o;
}

void writeImportOptions(TCustomIniFile& ini, const ImportOptions& o, const QString& dumpFile)
{
    ini.WriteString(kSection, QStringLiteral("DmpFile"), dumpFile);
    ini.WriteString(kSection, QStringLiteral("Buffer"), o.buffer);
    ini.WriteString(kSection, QStringLiteral("RecordLength"), o.recordLength);
    ini.WriteBool(kSection, QStringLiteral("Grants"), o.grants);
    ini.WriteBool(kSection, QStringLiteral("Indexes"), o.indexes);
    ini.WriteBool(kSection, QStringLiteral("Rows"), o.rows);
    ini.WriteBool(kSection, QStringLiteral("Constraints"), o.constraints);
    ini.WriteInteger(kSection, QStringLiteral("IncType"), o.incType);
    ini.WriteString(kSection, QStringLiteral("IndexFile"), o.indexFile);
    ini.WriteBool(kSection, QStringLiteral("Ignore"), o.ignore);
    ini.WriteBool(kSection, QStringLiteral("Commit"), o.commit);
    ini.WriteBool(kSection, QStringLiteral("Destroy"), o.destroy);
    ini.WriteBool(kSection, QStringLiteral("Background"), o.background);
    ini.WriteBool(kSection, QStringLiteral("ParDelete"), o.parDelete);
    ini.WriteBool(kSection, QStringLiteral("LogDelete"), o.logDelete);
    ini.WriteString(kSection, QStringLiteral("Program"), o.program);
}

QString cellValue(const QString& cell)
{
    return cell.endsWith(QLatin1Char('\r')) ? cell.chopped(1) : cell;
}

QStringList importParameterLines(int mode, const QString& dumpFile, const ImportOptions& o,
                                 const QList<UserMapping>& users, const QStringList& tables)
{
    QStringList lines;
    lines << QStringLiteral("FILE=\"%1\"").arg(dumpFile);
    lines << QStringLiteral("LOG=\"%1\"").arg(exportLogFile(dumpFile));
    lines << QStringLiteral("BUFFER=") + o.buffer;
    lines << QStringLiteral("RECORDLENGTH=") + o.recordLength;
    lines << QStringLiteral("GRANTS=") + yesNo(o.grants);
    lines << QStringLiteral("INDEXES=") + yesNo(o.indexes);
    lines << QStringLiteral("ROWS=") + yesNo(o.rows);
    lines << QStringLiteral("CONSTRAINTS=") + yesNo(o.constraints);
    if (o.incType == 1) lines << QStringLiteral("INCTYPE=RESTORE");
    if (o.incType == 2) lines << QStringLiteral("INCTYPE=SYSTEM");
    if (!o.indexFile.isEmpty()) lines << QStringLiteral("INDEXFILE=\"%1\"").arg(o.indexFile);
    lines << QStringLiteral("IGNORE=") + yesNo(o.ignore);
    lines << QStringLiteral("COMMIT=") + yesNo(o.commit);
    lines << QStringLiteral("DESTROY=") + yesNo(o.destroy);
    if (mode == ImportFull) {
        lines << QStringLiteral("FULL=Y");
        return lines;
    }
    QStringList from, to;
    bool anyTarget = false;
    for (const UserMapping& m : users) {
        const QString source = cellValue(m.fromUser);
        if (source.isEmpty()) continue;
        const QString target = cellValue(m.toUser);
        anyTarget = anyTarget || !target.isEmpty();
        from << source;
        to << (target.isEmpty() ? source : target);
    }
    appendList(lines, QStringLiteral("FROMUSER"), from);
    if (anyTarget) appendList(lines, QStringLiteral("TOUSER"), to);
    if (mode == ImportTables) {
        QStringList names;
        for (const QString& cell : tables)
            if (!cellValue(cell).isEmpty()) names << cellValue(cell);
        appendList(lines, QStringLiteral("TABLES"), names);
    }
    return lines;
}

} // namespace zelvar::dumpkit
