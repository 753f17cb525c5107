/*
 * Joins an already formatted amount with the currency sign in the layout chosen by a process-wide
 * settings record. CurrencySettings hands out that record by reference, so a change made through
 * it affects each later placeCurrency call.
 */
#include "platform/CurrencyFormat.h"

namespace zelvar::platform {

CurrencyFormatRec& CurrencySettings()
{
    static CurrencyFormatRec settings;
    return settings;
}

// The amount must come without a sign, as the negative layouts add the minus or the brackets
// themselves.
QString placeCurrency(const QString& amount, bool negative)
{
    const CurrencyFormatRec& fs = CurrencySettings();
    const QString& cur = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1:
            return amount + cur;
        case 2:
            return cur + u' ' + amount;
        case 3:
            return amount + u' ' + cur;
        // Layout 0 and any unlisted number put the sign directly in front: "¥100".
        default:
            return cur + amount;
        }
    }
    // For "100" and "¥", layout 0 gives "(¥100)", 5 gives "-100¥" and 12 gives "¥ -100". Layout 1
    // and unlisted numbers reach the default, "-¥100".
    switch (fs.NegCurrFormat) {
    case 0:
        return u'(' + cur + amount + u')';
    case 2:
        return cur + u'-' + amount;
    case 3:
        return cur + amount + u'-';
    case 4:
        return u'(' + amount + cur + u')';
    case 5:
        return u'-' + amount + cur;
    case 6:
        return amount + u'-' + cur;
    case 7:
        return amount + cur + u'-';
    case 8:
        return u'-' + amount + u' ' + cur;
    case 9:
        return u'-' + cur + u' ' + amount;
    case 10:
        return amount + u' ' + cur + u'-';
    case 11:
        return cur + u' ' + amount + u'-';
    case 12:
        return cur + QStringLiteral(" -") + amount;
    case 13:
        return amount + QStringLiteral("- ") + cur;
    case 14:
        return u'(' + cur + u' ' + amount + u')';
    case 15:
        return u'(' + amount + u' ' + cur + u')';
    default:
        return u'-' + cur + amount;
    }
}

} // namespace zelvar::platform
