#include "popups/Calculate.h"

#include "platform/DateTime.h"

namespace {

using i128 = __int128;

constexpr i128 kMax = std::numeric_limits<std::int64_t>::max();
constexpr i128 kMin = std::numeric_limits<std::int64_t>::min();

// n / d rounded to the nearest integer, ties to even (d > 0).
i128 divideRounded(i128 n, i128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 q = n / d;
    i128 r = n % d;
    if (r < 0) {
        r += d;
        --q; // floor
    }
    if (2 * r > d || (2 * r == d && (q % 2) != 0)) ++q;
    return q;
}

bool fits(i128 v)
{
    return v >= kMin + 1 && v <= kMax; // the smallest value is the error mark
}

} // namespace

bool IsOperatorChar(QChar c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/';
}

int OperatorPriority(const QString& token)
{
    const QString t = token.trimmed();
    if (t == QLatin1String("=")) return 0;
    if (t == QLatin1String(")")) return 1;
    if (t == QLatin1String("+") || t == QLatin1String("-")) return 2;
    if (t == QLatin1String("*") || t == QLatin1String("/")) return 3;
    if (t == QLatin1String("(")) return 4;
    return 5;
}

QStringList TokenizeExpression(const QString& text)
{
    QStringList tokens;
    QString pending;
    for (QChar c : text) {
        if (c == u'(') {
            tokens << QStringLiteral("(");
        } else if (c == u')' || IsOperatorChar(c)) {
            if (!pending.isEmpty()) tokens << pending;
            pending.clear();
            tokens << QString(c);
        } else {
            pending += c;
        }
    }
    if (!pending.isEmpty()) tokens << pending;
    return tokens;
}

bool ExpressionToPostfix(const QStringList& tokens, QStringList& postfix)
{
    const auto isParen = [](const QString& t) { return t == QLatin1String("(") || t == QLatin1String(")"); };
    QStringList stack;
    for (const QString& raw : tokens) {
        const QString token = raw.trimmed();
        if (token.isEmpty()) continue;
        const int priority = OperatorPriority(token);
        while (!stack.isEmpty() && stack.last() != QLatin1String("(") &&
               OperatorPriority(stack.last()) >= priority) {
            const QString top = stack.takeLast();
            if (!isParen(top)) postfix << top;
        }
        if (token == QLatin1String(")")) {
            if (stack.isEmpty() || stack.last() != QLatin1String("(")) return false;
            stack.removeLast();
        } else {
            stack << token;
        }
    }
    while (!stack.isEmpty()) {
        const QString top = stack.takeLast();
        if (!isParen(top)) postfix << top;
    }
    return true;
}

bool TextToAmount(const QString& text, std::int64_t& amount)
{
    const QString t = text.trimmed();
    const QChar sep = zelvar::platform::FormatSettings().DecimalSeparator;
    QString digits;
    int fraction = 0, exponent = 0, i = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (point) ++fraction;
        } else if (c == sep && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty()) return false;
    if (i < t.size()) {
        if (t[i] != u'e' && t[i] != u'E') return false;
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || t.mid(i + 1).trimmed() != t.mid(i + 1) || std::abs(exponent) > 40) return false;
    }
    // value = digits x 10^(exponent - fraction); the amount is that x 10^4.
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    if (digits.size() > 30) return false;
    i128 n = 0;
    for (QChar c : digits)
        n = n * 10 + (c.unicode() - '0');
    int scale = 4 + exponent - fraction;
    if (n == 0) scale = 0;
    if (scale > 0) {
        for (int k = 0; k < scale; ++k) {
            n *= 10;
            if (n > kMax) return false;
        }
    } else if (scale < 0) {
        if (-scale > 36) {
            n = 0; // far below the last decimal
        } else {
            i128 d = 1;
            for (int k = 0; k < -scale; ++k)
                d *= 10;
            n = divideRounded(n, d);
        }
    }
    if (!fits(n)) return false;
    amount = static_cast<std::int64_t>(n);
    return true;
}

std::int64_t EvaluatePostfix(const QStringList& postfix)
{
    QList<std::int64_t> stack;
    for (const QString& token : postfix) {
        std::int64_t value = 0;
        if (TextToAmount(token, value)) {
            stack << value;
            continue;
        }
        if (token.size() != 1 || !IsOperatorChar(token[0]) || stack.size() < 2) return kCalculateError;
        const i128 r = stack.takeLast();
        const i128 l = stack.takeLast();
        i128 result = 0;
        switch (token[0].unicode()) {
        case '+':
            result = l + r;
            break;
        case '-':
            result = l - r;
            break;
        case '*':
            result = divideRounded(l * r, 10000);
            break;
        default:
            if (r == 0) return kCalculateError;
            result = divideRounded(l * 10000, r);
            break;
        }
        if (!fits(result)) return kCalculateError;
        stack << static_cast<std::int64_t>(result);
    }
    return stack.isEmpty() ? kCalculateError : stack.last();
}

std::int64_t CalculateExpression(const QString& expression)
{
    QStringList postfix;
    if (!ExpressionToPostfix(TokenizeExpression(expression), postfix)) return kCalculateError;
    return EvaluatePostfix(postfix);
}
