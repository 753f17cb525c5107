#include "actionmodule/ExportParameters.h"

#include "core/FileUtils.h"
#include "platform/ClientCharset.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

namespace zelvar::dumpkit {

namespace {

const QString kSection = QStringLiteral("Export");

} // namespace

void readClassicLeadingKeys(const TCustomIniFile& ini, const QString& section, ClassicToolOptions& o)
{
    o.buffer = ini.ReadString(section, QStringLiteral("Buffer"), o.buffer);
    o.recordLength = ini.ReadString(section, QStringLiteral("RecordLength"), o.recordLength);
    o.grants = ini.ReadBool(section, QStringLiteral("Grants"), o.grants);
    o.indexes = ini.ReadBool(section, QStringLiteral("Indexes"), o.indexes);
    o.rows = ini.ReadBool(section, QStringLiteral("Rows"), o.rows);
    o.constraints = ini.ReadBool(section, QStringLiteral("Constraints"), o.constraints);
}

void readClassicTrailingKeys(const TCustomIniFile& ini, const QString& section, ClassicToolOptions& o)
{
    o.background = ini.ReadBool(section, QStringLiteral("Background"), o.background);
    o.parDelete = ini.ReadBool(section, QStringLiteral("ParDelete"), o.parDelete);
    o.logDelete = ini.ReadBool(section, QStringLiteral("LogDelete"), o.logDelete);
    o.program = ini.ReadString(section, QStringLiteral("Program"), o.program);
}

void writeClassicLeadingKeys(TCustomIniFile& ini, const QString& section, const ClassicToolOptions& o)
{
    ini.WriteString(section, QStringLiteral("Buffer"), o.buffer);
    ini.WriteString(section, QStringLiteral("RecordLength"), o.recordLength);
    ini.WriteBool(section, QStringLiteral("Grants"), o.grants);
    ini.WriteBool(section, QStringLiteral("Indexes"), o.indexes);
    ini.WriteBool(section, QStringLiteral("Rows"), o.rows);
    ini.WriteBool(section, QStringLiteral("Constraints"), o.constraints);
}

void writeClassicTrailingKeys(TCustomIniFile& ini, const QString& section, const ClassicToolOptions& o)
{
    ini.WriteBool(section, QStringLiteral("Background"), o.background);
    ini.WriteBool(section, QStringLiteral("ParDelete"), o.parDelete);
    ini.WriteBool(section, QStringLiteral("LogDelete"), o.logDelete);
    ini.WriteString(section, QStringLiteral("Program"), o.program);
}

QString parameterYesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

void appendParameterList(QStringList& lines, const QString& name, const QStringList& values)
{
    lines << name + QStringLiteral("=(");
    for (qsizetype i = 0; i < values.size(); ++i)
        lines << QLatin1Char('"') + values[i] + QLatin1Char('"') +
                     (i + 1 < values.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(")");
}

ExportOptions readExportOptions(const TCustomIniFile& ini)
{
    ExportOptions o;
    o.allUser = ini.ReadBool(kSection, QStringLiteral("AllUser"), o.allUser);
    readClassicLeadingKeys(ini, kSection, o);
    o.triggers = ini.ReadBool(kSection, QStringLiteral("Triggers"), o.triggers);
    o.statistics = ini.ReadInteger(kSection, QStringLiteral("Statistics"), o.statistics);
    if (o.statistics < 0 || o.statistics > 2) o.statistics = 1;
    o.compress = ini.ReadBool(kSection, QStringLiteral("Compress"), o.compress);
    o.consistent = ini.ReadBool(kSection, QStringLiteral("Consistent"), o.consistent);
    o.direct = ini.ReadBool(kSection, QStringLiteral("Direct"), o.direct);
    readClassicTrailingKeys(ini, kSection, o);
    return o;
}

void writeExportOptions(TCustomIniFile& ini, const ExportOptions& o)
{
    ini.WriteBool(kSection, QStringLiteral("AllUser"), o.allUser);
    writeClassicLeadingKeys(ini, kSection, o);
    ini.WriteBool(kSection, QStringLiteral("Triggers"), o.triggers);
    ini.WriteInteger(kSection, QStringLiteral("Statistics"), o.statistics);
    ini.WriteBool(kSection, QStringLiteral("Compress"), o.compress);
    ini.WriteBool(kSection, QStringLiteral("Consistent"), o.consistent);
    ini.WriteBool(kSection, QStringLiteral("Direct"), o.direct);
    writeClassicTrailingKeys(ini, kSection, o);
}

QString exportLogFile(const QString& dumpFile)
{
    return ReplaceFileExt(dumpFile, QStringLiteral("LOG"));
}

QString exportParameterFile(const QString& dumpFile)
{
    return ReplaceFileExt(dumpFile, QStringLiteral("PAR"));
}

QStringList exportParameterLines(int mode, const QString& dumpFile, const ExportOptions& o,
                                 const QStringList& selectedObjects)
{
    static const char* const statistics[] = {"NONE", "ESTIMATE", "COMPUTE"};
    QStringList lines;
    lines << QStringLiteral("FILE=\"%1\"").arg(dumpFile);
    lines << QStringLiteral("LOG=\"%1\"").arg(exportLogFile(dumpFile));
    if (!o.direct) lines << QStringLiteral("BUFFER=") + o.buffer;
    lines << QStringLiteral("RECORDLENGTH=") + o.recordLength;
    lines << QStringLiteral("COMPRESS=") + parameterYesNo(o.compress);
    lines << QStringLiteral("GRANTS=") + parameterYesNo(o.grants);
    lines << QStringLiteral("INDEXES=") + parameterYesNo(o.indexes);
    lines << QStringLiteral("ROWS=") + parameterYesNo(o.rows);
    lines << QStringLiteral("CONSTRAINTS=") + parameterYesNo(o.constraints);
    lines << QStringLiteral("TRIGGERS=") + parameterYesNo(o.triggers);
    lines << QStringLiteral("RECORD=Y");
    lines << QStringLiteral("CONSISTENT=") + parameterYesNo(o.consistent);
    lines << QStringLiteral("STATISTICS=") + QLatin1String(statistics[qBound(0, o.statistics, 2)]);
    lines << QStringLiteral("DIRECT=") + parameterYesNo(o.direct);
    if (mode == ExportFull) {
        lines << QStringLiteral("FULL=Y");
        return lines;
    }
    appendParameterList(lines, mode == ExportUsers ? QStringLiteral("OWNER") : QStringLiteral("TABLES"),
                        selectedObjects);
    return lines;
}

QByteArray parameterFileBytes(const QStringList& lines, platform::ClientCharset charset)
{
    return platform::clientTextLines(lines, charset);
}

QStringList toolParameterLines(const QString& logonString, const QStringList& lines)
{
    return QStringList{QStringLiteral("USERID=") + logonString} + lines;
}

QString toolCommandLine(const QString& program, const QString& parameterFile)
{
    return QLatin1Char('"') + program + QStringLiteral("\" PARFILE='") + parameterFile + QLatin1Char('\'');
}

QString writePrivateFile(const QString& folder, const QByteArray& bytes)
{
    // A temporary file is created readable and writable by its owner alone.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("dumpkit-XXXXXX.PAR")));
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return QString();
    }
    return file.fileName();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    try {
        zelvar::platform::saveFileBytes(path, bytes); // the old file stays whole until then
        return true;
    } catch (const zelvar::platform::EInOutError&) {
        return false;
    }
}

} // namespace zelvar::dumpkit
