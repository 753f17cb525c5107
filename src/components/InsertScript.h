#pragma once
// INSERT scripts of data: one statement per record, each followed by a line
// holding "/", optionally after "SET DEFINE OFF" and before "COMMIT". Shared by the
// data source and the data grid.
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
    // The session's NLS_TIMESTAMP_FORMAT and NLS_TIMESTAMP_TZ_FORMAT, matching the
    // text of time-stamp fields; read from the data set's session when empty.
    QString FormatTimestamp;
    QString FormatTimestampTz;
    // 0 owner.table; 1 the table alone when UserName equals OwnerName; 2 the table alone.
    int OutputSchema = 0;
};

enum class ScriptValueClass { Number, String, DateTime, Timestamp, None };

// The value class of a field type. None: raw bytes, large objects and the other
// values no literal can carry; the script writes null for them.
ScriptValueClass scriptValueClass(TFieldType type);

// The table name as the options ask (empty for an unknown OutputSchema).
QString scriptTableName(const ScriptOptions& options);

// The value text of the field in the current record, with its trailing ",".
QString scriptValueText(const TField* field, const ScriptOptions& options);

// The lines of one statement for the current record: the values wrapped after the
// value that takes a line past 80 bytes, the closing ")" and the "/" line.
QStringList insertStatement(const std::vector<TField*>& fields, const QString& tableName,
                            const ScriptOptions& options);

// Writes the script of the walk's records to the file (appended or replacing it);
// returns the count of records. When some columns can only be written as null, a
// comment line before the first statement names them.
int writeInsertScript(RecordWalk& walk, const ScriptOptions& options, OutputFile& file);

} // namespace zelvar::components
