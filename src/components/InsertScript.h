#pragma once
// INSERT scripts of data: one statement per record, each followed by a line
// holding "/", optionally after "SET DEFINE OFF" and before "COMMIT". Shared by the
// data source and the data grid, which differ only in the value class of a few
// string types.
#include "components/DataOutput.h"

#include <QString>
#include <QStringList>

namespace zelvar::components {

// The options of an INSERT script.
class ScriptOptions {
public:
    bool AddCommit = false;
    bool AddDefOff = false;
    QString UserName;
    QString OwnerName;
    QString ObjectName;
    // The database date mask matching the text of date fields.
    QString FormatDate;
    // 0 owner.table; 1 the table alone when UserName equals OwnerName; 2 the table alone.
    int OutputSchema = 0;
};

enum class ScriptValueClass { Number, String, DateTime, None };

// The value class of a field type; the grid counts fixed and wide strings as strings.
ScriptValueClass scriptValueClass(TFieldType type, bool gridClasses);

// The table name as the options ask (empty for an unknown OutputSchema).
QString scriptTableName(const ScriptOptions& options);

// The value text of the field in the current record, with its trailing ",".
QString scriptValueText(const TField* field, const ScriptOptions& options, bool gridClasses);

// The lines of one statement for the current record: the values wrapped after the
// value that takes a line past 80 bytes, the closing ")" and the "/" line.
QStringList insertStatement(const std::vector<TField*>& fields, const QString& tableName,
                            const ScriptOptions& options, bool gridClasses);

// Writes the script of the walk's records to the file (appended or replacing it);
// returns the count of records.
int writeInsertScript(RecordWalk& walk, const ScriptOptions& options, bool gridClasses, OutputFile& file);

} // namespace zelvar::components
