#pragma once
// Object-type codes (the small integers that name an object kind and double as its
// icon index), their dictionary names and Japanese captions, and the rules by which
// object names are quoted and owner-qualified when the program writes them into SQL.
#include <QString>

// Codes of the object kinds; 29 to 35 and above 36 are plain icon numbers.
enum : int {
    otTable = 0,
    otIndex = 1,
    otView = 2,
    otJavaSource = 3,
    otJavaClass = 4,
    otJavaResource = 5,
    otProcedure = 6,
    otFunction = 7,
    otPackage = 8,
    otPackageBody = 9,
    otType = 10,
    otTypeBody = 11,
    otTrigger = 12,
    otSequence = 13,
    otCluster = 14,
    otSynonym = 15,
    otMaterializedView = 16,
    otMaterializedViewLog = 17,
    otRefreshGroup = 18,
    otDatabaseLink = 19,
    otLibrary = 20,
    otConstraints = 21,
    otPrimaryKey = 22,
    otForeignKey = 23,
    otCheck = 24,
    otUnique = 25,
    otRollback = 26,
    otDictionary = 27,
    otOtherDictionary = 28,
    otDirectory = 36,
    otNone = 255,
};

// The code of a dictionary type name (any case); 255 for an unknown name.
int ObjectTypeCodeOf(const QString& TypeName);
// The dictionary type name of codes 0-20 and 22-25; empty otherwise.
QString ObjectTypeName(int Code);
// The caption of codes 0-21 and 36; empty otherwise.
QString ObjectTypeCaption(int Code);
// The code of a caption (exact text): 0-21, 27 or 28 for the dictionary captions, else 255.
int ObjectTypeCodeOfCaption(const QString& Caption);
// 27 or 28 for the six dictionary captions, else 255.
int DictionaryNodeCode(const QString& Caption);
// Sets TypeName to the name of a caption of codes 0-20; leaves it as it is otherwise.
void ObjectTypeNameOfCaption(const QString& Caption, QString& TypeName);

// An identifier as it goes into SQL: double-quoted by [Default] UsesNamingRule when it
// is a reserved word, holds lower case, a special or double-byte character, or is a
// recycle-bin name; unchanged otherwise.
QString QuoteObjectName(const QString& Name);
// The name of an object in a generated script by [DefOutput] OutputSchema:
// 0 OWNER."Name", 1 the same unless Owner is CurrentUser ("Name" alone), 2 "Name".
// Any other setting leaves Result as it is.
void QualifyObjectName(const QString& Owner, const QString& Name, QString& Result);
QString QualifyObjectName(const QString& Owner, const QString& Name);
// "Owner"."Name", inner double quotes doubled.
QString QuoteQualifiedName(const QString& Owner, const QString& Name);

// Whether TELO.KWF lists the word (any case).
bool IsReservedWord(const QString& Word);
// A half-width or full-width blank, "-", "%" or ".".
bool HasSpecialNameChars(const QString& Name);
// The name begins with "BIN$".
bool IsRecycleBinName(const QString& Name);
// The text without any double quote.
QString StripDoubleQuotes(const QString& Text);
QString RemoveDoubleQuotes(const QString& Text);
// The text without CR and LF, each single quote doubled (no enclosing quotes).
QString SqlLiteralBody(const QString& Text);

namespace zelvar::core {
// The text with the letters a to z upper-cased and every other character kept.
QString upperAscii(const QString& text);
// A table name from the settings or a user as it may stand in SQL: a plain identifier
// (optionally owner-qualified) or an already quoted one is kept; anything else is
// double-quoted whole, so that it can only ever name a table.
QString safeTableName(const QString& name);
// The text as the body of a single-quoted SQL literal (single quotes doubled).
QString literalBody(const QString& text);
} // namespace zelvar::core
