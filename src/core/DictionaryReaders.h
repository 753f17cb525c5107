#pragma once
// The data dictionary readers of single objects: the object header, the columns of a
// table or view, table and column comments, compile errors, the object-type lookups,
// and small predicates on data-type names and object-type codes. Also the pattern that
// every dictionary reader follows (zelvar::core::runReader).
#include "core/DictionaryRecords.h"
#include "core/RecordLists.h"

#include <QList>
#include <QString>
#include <functional>

class TOCIQuery;

// Fills Info from ALL_OBJECTS joined with ALL_TAB_COMMENTS (tables and views only;
// every field empty for other objects).
void GetObjectInfo(const QString& Owner, const QString& ObjectName, TObjectInfo& Info);
// Refills ColumnDefList with the columns of a table or view (owner upper-cased).
bool GetTableDefinition(const QString& Owner, const QString& ObjectName);
// The text without its trailing, then its leading characters below "(" (blanks,
// control characters, line breaks, quotes, "!", "#", "$", "%", "&").
QString TrimDefaultValue(const QString& Text);
// The table comment as stored; empty after an error.
void GetTableComment(const QString& Owner, const QString& ObjectName, QString& Comment);
// The table comment ready for a string literal (line breaks removed, quotes doubled).
void GetTableCommentLiteral(const QString& Owner, const QString& ObjectName, QString& Comment);
// The column comment ready for a string literal.
void GetColumnComment(const QString& Owner, const QString& ObjectName, const QString& ColumnName,
                      QString& Comment);
// Refills Errors with the compile errors of an object of the type code.
bool GetCompileErrors(const QString& Owner, const QString& Name, int TypeCode, QList<TErrorsInfo>& Errors);
// The type code of the object (first row), 255 when none has the name, -1 after an error.
int GetObjectTypeCode(const QString& Owner, const QString& ObjectName);
// OBJECT_TYPE of the object (first row); left as passed after an error.
void GetObjectTypeName(const QString& Owner, const QString& ObjectName, QString& TypeName);
// Whether the login user owns an object of the name.
bool UserOwnsObject(const QString& ObjectName);
// Whether DICTIONARY lists the view.
bool IsDictionaryView(const QString& ViewName);
// "ALL_..." or "USER_..." names (owner "SYS" unless given before a ".") that the
// dictionary knows as views.
bool IsDictionaryViewName(const QString& Name);
// Whether the index has expressions.
bool IsFunctionBasedIndex(const QString& Owner, const QString& IndexName);

bool IsCharacterType(const QString& TypeName);
bool IsNumberType(const QString& TypeName);
bool IsDateType(const QString& TypeName);
bool IsTimestampType(const QString& TypeName);
bool HasTimePart(const QString& Value);
bool IsCompilableType(int TypeCode);
bool IsGrantableType(int TypeCode);

namespace zelvar::core {

// The dictionary lookup behind IsDictionaryViewName: the object-type code of an
// owner and name (2 = view). It starts as GetObjectTypeCode; tests may put another in
// its place, and an empty one makes no name count.
using ObjectTypeCodeReader = std::function<int(const QString& Owner, const QString& Name)>;
void setObjectTypeCodeReader(ObjectTypeCodeReader Reader);

// One dictionary read: a fresh read-only query of the session, handed to body, which
// sets the statement and parameters, opens the query and reads it. The query is freed
// on every path. A database error is written to the event log with the kind and tag
// and gives false; any other exception passes to the caller.
bool runReader(int eventKind, const QString& tag, const std::function<void(TOCIQuery&)>& body);
// Sets the statement text (CR LF inside it splits the lines) and the named parameters,
// in the order given, as text.
void prepareReader(TOCIQuery& q, const QString& sql, const QStringList& paramNames,
                   const QStringList& values);
// Column values by name (case ignored); NULL reads as empty or 0.
QString fieldText(const TOCIQuery& q, const QString& name);
int fieldInt(const TOCIQuery& q, const QString& name);
double fieldFloat(const TOCIQuery& q, const QString& name);
// The text cut to at most bytes Shift-JIS bytes (a fixed-length field).
QString fixedText(const QString& text, int bytes);

} // namespace zelvar::core
