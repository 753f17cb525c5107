#include "components/InsertScript.h"

#include "oci/OCIDataSet.h"
#include "platform/DateTime.h"
#include "platform/TextCodec.h"

#include <cmath>

namespace zelvar::components {

namespace {
// A statement line is complete after the value that takes it past this many bytes.
constexpr qsizetype kLineBytes = 80;
} // namespace

ScriptValueClass scriptValueClass(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        return ScriptValueClass::Number;
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString:
        return ScriptValueClass::String;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ScriptValueClass::DateTime;
    case ftTimeStamp:
        return ScriptValueClass::Timestamp;
    default:
        return ScriptValueClass::None;
    }
}

QString scriptTableName(const ScriptOptions& options)
{
    const QString qualified = options.OwnerName + u'.' + options.ObjectName;
    switch (options.OutputSchema) {
    case 0:
        return qualified;
    case 1:
        return options.UserName == options.OwnerName ? options.ObjectName : qualified;
    case 2:
        return options.ObjectName;
    default:
        return {};
    }
}

QString scriptValueText(const TField* field, const ScriptOptions& options)
{
    if (field->IsNull()) return QStringLiteral("null,");
    switch (scriptValueClass(field->DataType())) {
    case ScriptValueClass::Number:
        return field->AsString() + u',';
    case ScriptValueClass::String: {
        QString t = field->AsString();
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + QStringLiteral("',");
    }
    case ScriptValueClass::DateTime: {
        const double value = field->AsDateTime();
        if (value == std::floor(value)) {
            // At midnight the text carries the date alone, matching the date mask.
            const QString t = zelvar::oci::formatDateTime(zelvar::oci::fieldDateFormat(), value);
            return QStringLiteral("to_date('%1', '%2'),").arg(t, options.FormatDate);
        }
        return QStringLiteral("to_date('%1', '%2 hh24:mi:ss'),").arg(field->AsString(), options.FormatDate);
    }
    case ScriptValueClass::Timestamp: {
        // The text is the server's, in the session's format for the column's kind.
        const bool zone = field->OracleType() == zelvar::oci::otTimestampTz;
        const QString function = zone ? QStringLiteral("to_timestamp_tz") : QStringLiteral("to_timestamp");
        const QString& mask = zone ? options.FormatTimestampTz : options.FormatTimestamp;
        QString t = field->AsString();
        t.replace(u'\'', QStringLiteral("''"));
        if (mask.isEmpty()) return QStringLiteral("%1('%2'),").arg(function, t);
        return QStringLiteral("%1('%2', '%3'),").arg(function, t, mask);
    }
    case ScriptValueClass::None:
        break;
    }
    // Raw bytes and large objects still take their place, so that the values line
    // up with the table's columns; the script's head names these columns.
    return QStringLiteral("null,");
}

QStringList insertStatement(const std::vector<TField*>& fields, const QString& tableName,
                            const ScriptOptions& options)
{
    QStringList lines;
    QString line = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" values(");
    for (size_t i = 0; i < fields.size(); ++i) {
        line += scriptValueText(fields[i], options);
        if (platform::sjisLength(line) > kLineBytes || i + 1 == fields.size()) {
            lines << line;
            line.clear();
        }
    }
    if (lines.isEmpty()) lines << line + u','; // no fields: the "," below stands for the missing value
    QString& last = lines.last();
    last.chop(1);
    last += u')';
    lines << QStringLiteral("/");
    return lines;
}

namespace {

// A session parameter of the fields' session (empty when there is none to ask).
QString sessionParameter(TDataSet* walked, const QString& parameter)
{
    auto* dataSet = dynamic_cast<TOCIDataSet*>(walked);
    if (!dataSet || !dataSet->Database()) return {};
    TOCIQuery q;
    q.SetDatabaseName(dataSet->DatabaseName());
    q.SQL.SetText(
        QStringLiteral("/* Zelvar */ SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = :P"));
    q.ParamByName(QStringLiteral("P"))->SetAsString(parameter);
    q.Open();
    return q.Eof() ? QString() : q.Fields(0)->AsString();
}

} // namespace

int writeInsertScript(RecordWalk& walk, const ScriptOptions& options, OutputFile& file)
{
    ScriptOptions opts = options;
    QStringList nullColumns;
    bool timestamps = false, timestampsTz = false;
    for (const TField* field : walk.fields) {
        const ScriptValueClass kind = scriptValueClass(field->DataType());
        if (kind == ScriptValueClass::None) nullColumns << field->FieldName();
        if (kind == ScriptValueClass::Timestamp)
            (field->OracleType() == zelvar::oci::otTimestampTz ? timestampsTz : timestamps) = true;
    }
    if (timestamps && opts.FormatTimestamp.isEmpty())
        opts.FormatTimestamp = sessionParameter(walk.dataSet(), QStringLiteral("NLS_TIMESTAMP_FORMAT"));
    if (timestampsTz && opts.FormatTimestampTz.isEmpty())
        opts.FormatTimestampTz = sessionParameter(walk.dataSet(), QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"));

    if (opts.AddDefOff) {
        file.writeLine(QStringLiteral("SET DEFINE OFF"));
        file.writeLine(QString());
    }
    const QString table = scriptTableName(opts);
    int count = 0;
    while (walk.next()) {
        // The head of the statements names the columns written as null.
        if (++count == 1 && !nullColumns.isEmpty())
            file.writeLine(QStringLiteral("-- 値を書けない列は null で出力しています: ") +
                           nullColumns.join(QStringLiteral(", ")));
        file.writeLines(insertStatement(walk.fields, table, opts));
    }
    if (opts.AddCommit) {
        file.writeLine(QStringLiteral("COMMIT"));
        file.writeLine(QStringLiteral("/"));
    }
    return count;
}

} // namespace zelvar::components
