#include "components/InsertScript.h"

#include "platform/DateTime.h"
#include "platform/TextCodec.h"

#include <cmath>

namespace zelvar::components {

namespace {
// A statement line is complete after the value that takes it past this many bytes.
constexpr qsizetype kLineBytes = 80;
} // namespace

ScriptValueClass scriptValueClass(TFieldType type, bool gridClasses)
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
        return ScriptValueClass::String;
    case ftFixedChar:
    case ftWideString:
        return gridClasses ? ScriptValueClass::String : ScriptValueClass::None;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ScriptValueClass::DateTime;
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

QString scriptValueText(const TField* field, const ScriptOptions& options, bool gridClasses)
{
    if (field->IsNull()) return QStringLiteral("null,");
    switch (scriptValueClass(field->DataType(), gridClasses)) {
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
    case ScriptValueClass::None:
        break;
    }
    // A value the script cannot write (raw bytes, large objects, time stamps ...)
    // still takes its place, so that the values line up with the table's columns.
    return QStringLiteral("null,");
}

QStringList insertStatement(const std::vector<TField*>& fields, const QString& tableName,
                            const ScriptOptions& options, bool gridClasses)
{
    QStringList lines;
    QString line = QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" values(");
    for (size_t i = 0; i < fields.size(); ++i) {
        line += scriptValueText(fields[i], options, gridClasses);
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

int writeInsertScript(RecordWalk& walk, const ScriptOptions& options, bool gridClasses, OutputFile& file)
{
    if (options.AddDefOff) {
        file.writeLine(QStringLiteral("SET DEFINE OFF"));
        file.writeLine(QString());
    }
    const QString table = scriptTableName(options);
    int count = 0;
    while (walk.next()) {
        ++count;
        file.writeLines(insertStatement(walk.fields, table, options, gridClasses));
    }
    if (options.AddCommit) {
        file.writeLine(QStringLiteral("COMMIT"));
        file.writeLine(QStringLiteral("/"));
    }
    return count;
}

} // namespace zelvar::components
