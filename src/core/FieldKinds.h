#pragma once
// The kind of value a data-set field holds, as the data scripts and loader files
// write it: a string in quotes, a bare number, a date through a conversion.
#include "oci/OCIFields.h"

#include <QString>

// "String" for fixed and variable strings and memos; "Number" for the integer,
// floating-point, currency, packed-decimal and auto-increment types; "DateTime"
// for dates, times and date-times; empty for every other type.
QString FieldKindName(TFieldType type);
