#pragma once
// Pure helpers shared by the DDL generators, the property windows and the SQL editor:
// the size text of a column type and its parts, the constraint clause of a table
// definition, and the quoting of literal values that the user types as bind or filter
// values. None of them touches the database.
#include <QString>

// True for the types written with a size: CHAR, VARCHAR2, NUMBER, RAW, NCHAR, NVARCHAR2.
bool HasSizeText(const QString& DataType);
// The text between the parentheses of a column type ("30", "10", "10,2"); empty for a
// type without a size and for a plain NUMBER. A NULL precision or scale is 0.
QString FormatColumnSize(const QString& DataType, int DataLength, int DataPrecision, int DataScale);
// The integer before the first "," (the whole text without one); 0 for an empty text.
int SizeTextPrecision(const QString& SizeText);
// The integer after the first ","; 0 without one.
int SizeTextScale(const QString& SizeText);
// "CONSTRAINT name CHECK (text)", ... UNIQUE, PRIMARY KEY, or "CONSTRAINT name text"
// for a foreign key; the kind is compared exactly ("CHECK" or "C", ...). Empty for any
// other kind.
QString MakeConstraintClause(const QString& Name, const QString& Kind, const QString& Text);
// Whether the text holds a LIKE wildcard ("%" or "_").
bool HasLikeWildcard(const QString& Text);
// The value without one leading and one trailing single quote, enclosed in single quotes.
QString QuoteLiteral(const QString& Value);
// The value with a single quote added at each end that lacks one; an empty value and one
// that begins with "[" (a placeholder such as [SYSDATE]) stay unchanged.
QString EnsureQuoted(const QString& Value);
// The value without one leading and one trailing single quote; quoted again (EnsureQuoted)
// when it reads as a date of the short date format, else returned bare.
QString DateLiteralOf(const QString& Value);
