#include "actionmodule/ImportParameters.h"

#include "platform/IniFile.h"

namespace zelvar::dumpkit {

namespace {

const QString kImportParametersSection = QStringLiteral("Import");

} // namespace

ImportOptions readImportOptions(const TCustomIniFile& ini)
{
    ImportOptions o;
    readClassicLeadingKeys(ini, kImportParametersSection, o);
    o.incType = ini.ReadInteger(kImportParametersSection, QStringLiteral("IncType"), o.incType);
    if (o.incType < 0 || o.incType > 2) o.incType = 0;
    o.indexFile = ini.ReadString(kImportParametersSection, QStringLiteral("IndexFile"), o.indexFile);
    o.ignore = ini.ReadBool(kImportParametersSection, QStringLiteral("Ignore"), o.ignore);
    o.commit = ini.ReadBool(kImportParametersSection, QStringLiteral("Commit"), o.commit);
    o.destroy = ini.ReadBool(kImportParametersSection, QStringLiteral("Destroy"), o.destroy);
    readClassicTrailingKeys(ini, kImportParametersSection, o);
    return o;
}

void writeImportOptions(TCustomIniFile& ini, const ImportOptions& o, const QString& dumpFile)
{
    ini.WriteString(kImportParametersSection, QStringLiteral("DmpFile"), dumpFile);
    writeClassicLeadingKeys(ini, kImportParametersSection, o);
    ini.WriteInteger(kImportParametersSection, QStringLiteral("IncType"), o.incType);
    ini.WriteString(kImportParametersSection, QStringLiteral("IndexFile"), o.indexFile);
    ini.WriteBool(kImportParametersSection, QStringLiteral("Ignore"), o.ignore);
    ini.WriteBool(kImportParametersSection, QStringLiteral("Commit"), o.commit);
    ini.WriteBool(kImportParametersSection, QStringLiteral("Destroy"), o.destroy);
    writeClassicTrailingKeys(ini, kImportParametersSection, o);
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
    lines << QStringLiteral("GRANTS=") + parameterYesNo(o.grants);
    lines << QStringLiteral("INDEXES=") + parameterYesNo(o.indexes);
    lines << QStringLiteral("ROWS=") + parameterYesNo(o.rows);
    lines << QStringLiteral("CONSTRAINTS=") + parameterYesNo(o.constraints);
    if (o.incType == 1) lines << QStringLiteral("INCTYPE=RESTORE");
    if (o.incType == 2) lines << QStringLiteral("INCTYPE=SYSTEM");
    if (!o.indexFile.isEmpty()) lines << QStringLiteral("INDEXFILE=\"%1\"").arg(o.indexFile);
    lines << QStringLiteral("IGNORE=") + parameterYesNo(o.ignore);
    lines << QStringLiteral("COMMIT=") + parameterYesNo(o.commit);
    lines << QStringLiteral("DESTROY=") + parameterYesNo(o.destroy);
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
    appendParameterList(lines, QStringLiteral("FROMUSER"), from);
    if (anyTarget) appendParameterList(lines, QStringLiteral("TOUSER"), to);
    if (mode == ImportTables) {
        QStringList names;
        for (const QString& cell : tables)
            if (!cellValue(cell).isEmpty()) names << cellValue(cell);
        appendParameterList(lines, QStringLiteral("TABLES"), names);
    }
    return lines;
}

} // namespace zelvar::dumpkit
