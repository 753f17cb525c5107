#pragma once
// The locale's currency format: the symbol and where it stands for positive and
// negative amounts (the process's settings, GUI thread).
#include <QString>

namespace zelvar::platform {

struct CurrencyFormatRec {
    QString CurrencyString = QStringLiteral("¥");
    // 0 "¥1", 1 "1¥", 2 "¥ 1", 3 "1 ¥".
    int CurrencyFormat = 0;
    // 0 "(¥1)", 1 "-¥1", 2 "¥-1", 3 "¥1-", 4 "(1¥)", 5 "-1¥", 6 "1-¥", 7 "1¥-", 8 "-1 ¥",
    // 9 "-¥ 1", 10 "1 ¥-", 11 "¥ 1-", 12 "¥ -1", 13 "1- ¥", 14 "(¥ 1)", 15 "(1 ¥)".
    int NegCurrFormat = 1;
};

CurrencyFormatRec& CurrencySettings();

// The amount text (digits with separators, no sign) placed with the symbol as the
// settings say for a positive or a negative amount.
QString placeCurrency(const QString& amount, bool negative);

} // namespace zelvar::platform
