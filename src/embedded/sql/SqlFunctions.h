// What the units of the SQL functions share: the date arithmetic, reading arguments and
// giving results, and the conversion functions registered with the others.
#pragma once

#include "embedded/EngineInternal.h"

#include <string>
#include <vector>

namespace zelvar::embedded {

int monthDays(int y, int m);
// Days since 1970-01-01 with the time as fraction.
double toDays(const DateParts& p);
DateParts fromDays(double days);

SessionCore* core(sqlite3_context* ctx);
std::string argText(sqlite3_value* v);
bool sqlFunctionsIsNull(sqlite3_value* v);
void resultNumber(sqlite3_context* ctx, double d);
void resultText(sqlite3_context* ctx, const std::string& s);
void sqlFunctionsInvalidNumber(sqlite3_context* ctx);
bool argDate(sqlite3_value* v, DateParts& p);
void resultDate(sqlite3_context* ctx, const DateParts& p);

// SUBSTR, INSTR, LENGTH, LPAD, RPAD, REPLACE, TRANSLATE and INITCAP of PL/SQL values, by the same steps as in SQL:
// false (nothing done) for another function, another count of arguments or an argument other than
// a text, an integer or NULL; throws OraError as SQL fails.
bool plsqlTextFunction(SessionCore* session, const std::string& name, const std::vector<Value>& args, Value& out);

// The conversion functions (ConversionFunctions.cpp).
void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnToTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnToTimestampTz(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnFromTz(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnDateLiteral(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnTimestampLiteral(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void fnToBinary(sqlite3_context* ctx, int argc, sqlite3_value** argv);

} // namespace zelvar::embedded
