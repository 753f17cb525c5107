// The value kinds of the field types, as the data scripts and loader files use them.
#include "core/FieldKinds.h"

#include <gtest/gtest.h>

// Types outside the three groups give an empty string, even where the name suggests a group:
// ftWideString is no "String" and ftLargeint no "Number". Callers must therefore be ready for an
// empty kind.
TEST(FieldKindName, GroupsTheFieldTypes)
{
    const struct {
        TFieldType type;
        const char* kind;
    } cases[] = {
        {ftString, "String"},   {ftFixedChar, "String"},  {ftMemo, "String"},    {ftFmtMemo, "String"},
        {ftSmallint, "Number"}, {ftInteger, "Number"},    {ftWord, "Number"},    {ftFloat, "Number"},
        {ftCurrency, "Number"}, {ftBCD, "Number"},        {ftAutoInc, "Number"}, {ftDate, "DateTime"},
        {ftTime, "DateTime"},   {ftDateTime, "DateTime"}, {ftWideString, ""},    {ftLargeint, ""},
        {ftBoolean, ""},        {ftOraClob, ""},          {ftOraBlob, ""},       {ftTimeStamp, ""},
        {ftWideMemo, ""},       {ftVarBytes, ""},         {ftUnknown, ""},
    };
    // The type's number is printed on failure, since the kind alone would not tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(FieldKindName(c.type), QLatin1String(c.kind)) << int(c.type);
}
