#pragma once
// The expression evaluator: an arithmetic text with the four basic operators and
// parentheses, computed in fixed-point amounts (value x 10000, four decimals), each
// intermediate result rounded to four decimals, ties to even.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

// What Calculate gives for an expression it cannot evaluate: a ")" without "(", a
// missing operand, an empty text, a token that is no number or operator, a division
// by zero, or a value beyond the amount's range.
constexpr std::int64_t kCalculateError = std::numeric_limits<std::int64_t>::min();

bool IsOperatorChar(QChar c);
int OperatorPriority(const QString& token);
// Splits the text at operators and parentheses; other characters are kept together.
QStringList TokenizeExpression(const QString& text);
// Operator-precedence conversion; false for a ")" without its "(".
bool ExpressionToPostfix(const QStringList& tokens, QStringList& postfix);
// The amount of the postfix list, or kCalculateError.
std::int64_t EvaluatePostfix(const QStringList& postfix);
// The amount a number text stands for (the decimal separator of the format
// settings, an optional exponent), rounded to four decimals with ties to even;
// false when the text is no number or the amount does not fit.
bool TextToAmount(const QString& text, std::int64_t& amount);

// The value of the expression x 10000, or kCalculateError.
std::int64_t CalculateExpression(const QString& expression);
