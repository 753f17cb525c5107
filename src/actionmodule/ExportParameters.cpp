#include "actionmodule/ExportParameters.h"

#include "core/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

namespace zelvar::dumpkit {

namespace {

const QString kSection = QStringLiteral("Export");

QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

ExportOptions readExportOptions(const TCustomIniFile& ini)
{
    ExportOptions o;
    o.allUser = ini.ReadBool(kSection, QStringLiteral("AllUser"), o.allUser);
    o.buffer = ini.ReadString(kSection, QStringLiteral("Buffer"), o.buffer);
    o.recordLength = ini.ReadString(kSection, QStringLiteral("RecordLength"), o.recordLength);
    o.grants = ini.ReadBool(kSection, QStringLiteral("Grants"), o.grants);
    o.indexes = ini.ReadBool(kSection, QStringLiteral("Indexes"), o.indexes);
    o.rows = ini.ReadBool(kSection, QStringLiteral("Rows"), o.rows);
    o.constraints = ini.ReadBool(kSection, QStringLiteral("Constraints"), o.constraints);
    o.triggers = ini.ReadBool(kSection, QStringLiteral("Triggers"), o.triggers);
    o.statistics = ini.ReadInteger(kSection, QStringLiteral("Statistics"), o.statistics);
    if (o.statistics < 0 || o.statistics > 2) o.statistics = 1;
    o.compress = ini.ReadBool(kSection, QStringLiteral("Compress"), o.compress);
    o.consistent = ini.ReadBool(kSection, QStringLiteral("Consistent"), o.consistent);
    o.direct = ini.ReadBool(kSection, QStringLiteral("Direct"), o.direct);
    o.background = ini.ReadBool(kSection, QStringLiteral("Background"), o.background);
    o.parDelete = ini.ReadBool(kSection, QStringLiteral("ParDelete"), o.parDelete);
    o.logDelete = ini.ReadBool(kSection, QStringLiteral("LogDelete"), o.logDelete);
    o.program = ini.ReadString(kSection, QStringLiteral("Program"), o.program);
    return o;
}

void writeExportOptions(TCustomIniFile& ini, const ExportOptions& o)
{
    ini.WriteBool(kSection, QStringLiteral("AllUser"), o.allUser);
    ini.WriteString(kSection, QStringLiteral("Buffer"), o.buffer);
    ini.WriteString(kSection, QStringLiteral("RecordLength"), o.recordLength);
    ini.WriteBool(kSection, QStringLiteral("Grants"), o.grants);
    ini.WriteBool(kSection, QStringLiteral("Indexes"), o.indexes);
    ini.WriteBool(kSection, QStringLiteral("Rows"), o.rows);
    ini.WriteBool(kSection, QStringLiteral("Constraints"), o.constraints);
    ini.WriteBool(kSection, QStringLiteral("Triggers"), o.triggers);
    ini.WriteInteger(kSection, QStringLiteral("Statistics"), o.statistics);
    ini.WriteBool(kSection, QStringLiteral("Compress"), o.compress);
    ini.WriteBool(kSection, QStringLiteral("Consistent"), o.consistent);
    ini.WriteBool(kSection, QStringLiteral("Direct"), o.direct);
    ini.WriteBool(kSection, QStringLiteral("Background"), o.background);
    ini.WriteBool(kSection, QStringLiteral("ParDelete"), o.parDelete);
    ini.WriteBool(kSection, QStringLiteral("LogDelete"), o.logDelete);
    ini.WriteString(kSection, QStringLiteral("Program"), o.program);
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
    lines << QStringLiteral("COMPRESS=") + yesNo(o.compress);
    lines << QStringLiteral("GRANTS=") + yesNo(o.grants);
    lines << QStringLiteral("INDEXES=") + yesNo(o.indexes);
    lines << QStringLiteral("ROWS=") + yesNo(o.rows);
    lines << QStringLiteral("CONSTRAINTS=") + yesNo(o.constraints);
    lines << QStringLiteral("TRIGGERS=") + yesNo(o.triggers);
    lines << QStringLiteral("RECORD=Y");
    lines << QStringLiteral("CONSISTENT=") + yesNo(o.consistent);
    lines << QStringLiteral("STATISTICS=") + QLatin1String(statistics[qBound(0, o.statistics, 2)]);
    lines << QStringLiteral("DIRECT=") + yesNo(o.direct);
    if (mode == ExportFull) {
        lines << QStringLiteral("FULL=Y");
        return lines;
    }
    lines << (mode == ExportUsers ? QStringLiteral("OWNER=(") : QStringLiteral("TABLES=("));
    for (qsizetype i = 0; i < selectedObjects.size(); ++i)
        lines << QLatin1Char('"') + selectedObjects[i] + QLatin1Char('"') +
                     (i + 1 < selectedObjects.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(")");
    return lines;
}

QByteArray parameterFileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toSjis(line) + "\r\n";
    return bytes;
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

} // namespace zelvar::dumpkit
