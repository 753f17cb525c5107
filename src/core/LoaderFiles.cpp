#include "core/LoaderFiles.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/FieldKinds.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/TextFiles.h"
#include "platform/ClientCharset.h"
#include "platform/DateTime.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>
#include <QSaveFile>

using zelvar::core::EInOutError;

namespace {

const QString ControlTag = QStringLiteral("制御ﾌｧｲﾙ出力");
const QString DataTag = QStringLiteral("ﾃﾞｰﾀ･ﾌｧｲﾙ出力");
const QString InlineMarker = QStringLiteral("The addition of the data.");
const QString BeginData = QStringLiteral("BEGINDATA");

using zelvar::platform::ClientCharset;

// One line in the client character set the loader reads its files in.
QByteArray textLine(const QString& line, ClientCharset charset)
{
    return zelvar::platform::clientTextLines({line}, charset);
}

// The date-time mask of DATE columns, in the loader's format language and in ours.
QString loaderDateMask()
{
    return OptFormatDate.toLower() + QStringLiteral(" hh24:mi:ss");
}
QString recordDateFormat()
{
    return OptFormatDate + QStringLiteral(" hh:nn:ss");
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// The field's value as it stands in a record, before its comma.
QString recordValue(const TField& field, const QString& kind)
{
    if (kind == QLatin1String("String")) {
        // The value itself (also of a memo, whose display text would only name its
        // kind), inner double quotes doubled: the loader reads "" back as one ".
        QString value = field.AsString();
        value.replace(u'"', QStringLiteral("\"\""));
        return u'"' + value + u'"';
    }
    if (field.IsNull()) return {};
    // Dates in exactly the control file's mask, the time included even at midnight.
    if (kind == QLatin1String("DateTime")) return FormatDateTime(recordDateFormat(), field.AsDateTime());
    return field.DisplayText();
}

QString fileErrorText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, reason);
}

enum class RecordsResult { Written, Failed };

// Writes one record per row of owner.table. A database error is logged; a value
// with a line break is reported to the user and logged. Either way the caller
// discards the file.
RecordsResult writeRecords(QSaveFile& out, const QString& Owner, const QString& Table, ClientCharset charset)
{
    const QString name = Owner + u'.' + Table;
    try {
        std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
        q->SQL.SetText(QStringLiteral("/* Zelvar */ SELECT * FROM ") + QuoteQualifiedName(Owner, Table));
        q->Open();
        QList<QString> kinds;
        for (int i = 0; i < q->FieldCount(); ++i)
            kinds << FieldKindName(q->Fields(i)->DataType());
        for (int row = 1; !q->Eof(); q->Next(), ++row) {
            QString record;
            for (int i = 0; i < q->FieldCount(); ++i) {
                const TField& field = *q->Fields(i);
                const QString value = recordValue(field, kinds[i]);
                if (holdsLineBreak(value)) {
                    const QString text = QStringLiteral("%1 の %2 行目の列 %3 の値に改行が含まれています。"
                                                        "改行を含む値はこのデータ形式で出力できません。")
                                             .arg(name)
                                             .arg(row)
                                             .arg(field.FieldName());
                    WriteEventLog(2, DataTag, text);
                    ShowMsg(text, 1);
                    return RecordsResult::Failed;
                }
                record += value + u',';
            }
            out.write(textLine(record, charset));
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, DataTag, e.Message());
        return RecordsResult::Failed;
    }
    return RecordsResult::Written;
}

QStringList controlLines(const QString& Owner, const QString& Table, bool InlineData, bool WithOwner,
                         ClientCharset charset)
{
    QStringList lines;
    lines << QStringLiteral("-- ") + FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), Now());
    if (InlineData) lines << QStringLiteral("-- ") + InlineMarker;
    lines << QStringLiteral("LOAD DATA");
    // The loader reads the data (inline or in the data file) in this character set.
    lines << QStringLiteral("CHARACTERSET ") + zelvar::platform::oracleCharsetName(charset);
    if (InlineData) {
        lines << QStringLiteral("INFILE *");
    } else {
        QString dataFile = Owner + u'.' + Table + QStringLiteral(".DAT");
        dataFile.replace(u'\'', QStringLiteral("''"));
        lines << QStringLiteral("INFILE '") + dataFile + u'\'';
    }
    lines << QStringLiteral("APPEND");
    lines << QStringLiteral("INTO TABLE ") + (WithOwner ? Owner + u'.' + Table : Table);
    lines << QStringLiteral("FIELDS TERMINATED BY \",\" OPTIONALLY ENCLOSED BY '\"'");
    lines << QStringLiteral("TRAILING NULLCOLS");
    lines << QStringLiteral("(");
    QStringList columns;
    for (const TTableDefInfo& c : ColumnDefList) {
        QString line = QStringLiteral("  \"") + c.ColumnName + u'"';
        if (c.DataType == QLatin1String("DATE")) line += QStringLiteral(" DATE \"") + loaderDateMask() + u'"';
        columns << line + u',';
    }
    CutTrailingComma(columns);
    lines << columns;
    lines << QStringLiteral(")");
    return lines;
}

} // namespace

bool WriteLoaderControlFile(const QString& FileName, const QString& Owner, const QString& Table,
                            bool InlineData, bool WithOwner)
{
    if (!GetTableDefinition(Owner, Table) || ColumnDefList.isEmpty()) return false;
    const QString name = Owner + u'.' + Table;

    QSaveFile out(FileName);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        WriteEventLog(2, ControlTag, fileErrorText(FileName, out.errorString()));
        return false;
    }
    const ClientCharset charset = zelvar::platform::clientCharset();
    for (const QString& line : controlLines(Owner, Table, InlineData, WithOwner, charset))
        out.write(textLine(line, charset));
    // Inline records go into the same temporary file, so the control file appears
    // only together with its data.
    if (InlineData) {
        out.write(textLine(BeginData, charset));
        if (writeRecords(out, Owner, Table, charset) != RecordsResult::Written) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        WriteEventLog(2, ControlTag, fileErrorText(FileName, out.errorString()));
        return false;
    }
    WriteEventLog(0, ControlTag, name);
    return true;
}

bool WriteLoaderDataFile(const QString& FileName, const QString& Owner, const QString& Table, bool Append)
{
    QByteArray present;
    if (Append) {
        QFile in(FileName);
        QString why;
        if (!zelvar::platform::openRegularFile(in, &why))
            throw EInOutError(
                QStringLiteral("ファイル %1 を開けません: %2").arg(FileName, why).toStdString());
        present = in.readAll();
    }
    QSaveFile out(FileName);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw EInOutError(fileErrorText(FileName, out.errorString()).toStdString());
    const ClientCharset charset = zelvar::platform::clientCharset();
    if (Append) {
        out.write(present);
        out.write(textLine(BeginData, charset));
    }
    if (writeRecords(out, Owner, Table, charset) != RecordsResult::Written) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) throw EInOutError(fileErrorText(FileName, out.errorString()).toStdString());
    if (!Append) WriteEventLog(0, DataTag, Owner + u'.' + Table);
    return true;
}

bool HasInlineLoaderData(const QString& FileName)
{
    // The first 100 lines, from the file's first megabyte at most: a file without line
    // ends is not read whole as one line.
    QByteArray head;
    try {
        head = zelvar::platform::readFileLines(FileName, 0, 100, 1024 * 1024, nullptr);
    } catch (const zelvar::platform::EInOutError&) {
        return false;
    }
    for (const QString& line : zelvar::platform::splitTextLines(zelvar::platform::fromSjis(head)))
        if (line.contains(InlineMarker) || line.contains(BeginData)) return true;
    return false;
}
