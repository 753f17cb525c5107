/*
 * Maps data-set field types to one of three kind names with a single switch.
 */
#include "core/FieldKinds.h"

QString FieldKindName(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
        return QStringLiteral("String");
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        return QStringLiteral("Number");
    case ftDate:
    case ftTime:
    case ftDateTime:
        return QStringLiteral("DateTime");
    // A caller must expect an empty name for types not listed above.
    default:
        return {};
    }
}
