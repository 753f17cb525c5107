#pragma once
// Triggers and stored program units: one trigger read and taken apart into the
// program-wide TriggerDefinition, its CREATE OR REPLACE TRIGGER script, the triggers of
// a table, and the CREATE OR REPLACE script of stored source (procedures, functions,
// packages and their bodies, types and their bodies, Java source).
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TTriggerInfo {
    QString Owner;
    QString TriggerName;
    QString TableOwner; // from the description
    QString TableName;
    QString Status;
    QString Header;         // the description from its timing keyword on, lines joined by CR LF
    QString Body;           // trailing blanks of each line removed, joined by CR LF
    int32_t TimingKind = 0; // 1 BEFORE, 2 AFTER, 3 other (INSTEAD OF)
    QString Event;
    bool OnInsert = false;
    bool OnDelete = false;
    bool OnUpdate = false;
    QString UpdateColumns;
    bool ForEachRow = false;
    QString OldName; // read only with a WHEN clause
    QString NewName;
    QString WhenClause;
};

// Overwritten by each GetTriggerInfo.
extern TTriggerInfo TriggerDefinition;

// Reads the trigger from DBA_TRIGGERS; false after a database error (a user without
// access to the DBA views gets false too).
bool GetTriggerInfo(const QString& Owner, const QString& TriggerName);
// Replaces Script with the trigger's script; unchanged when the trigger cannot be read.
void GetTriggerDdl(const QString& Owner, const QString& TriggerName, bool WithSlash, QStringList& Script);
// Refills Triggers with the table's triggers in name order.
bool GetTableTriggers(const QString& TableOwner, const QString& TableName, QList<TTriggerDefInfo>& Triggers);
// Replaces Script with the stored source of the object of the type code as a
// CREATE OR REPLACE script; false (Script untouched) after a database error.
bool GetSourceDdl(const QString& Owner, const QString& Name, int TypeCode, QStringList& Script,
                  bool WithSlash, bool WithGrants, bool WithHeader);

// The parts of the description and dictionary texts (no database access).
void ParseTriggerTable(const QString& Description, QString& Owner, QString& Table);
QString TriggerHeaderLines(const QString& Description);
QString ParseUpdateColumns(const QString& Description);
int TriggerTimingKind(const QString& Text);
void ParseReferencingNames(const QString& Names, QString& OldName, QString& NewName);
// The first source line without its type and name: Found tells whether the name was there.
QString StripSourceHeader(const QString& Line, const QString& TypeName, const QString& Name, bool& Found);
