/*
 * Cuts a SQL condition into tokens in a single walk over its characters. Text gathers in pending
 * until an operator, a separator or the argument list of a listed word ends it. The quoted flag
 * and the bracket depth decide whether such a character cuts or is merely added. The order of the
 * tests in the loop matters, because each one that matches skips the rest.
 */
#include "core/SqlCondition.h"

#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "platform/TextCodec.h"

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool isTwoCharOperator(QChar c, QChar n)
{
    // The pairs accepted are "!=", "^=", ">=", "<=" and "<>".
    if (n != u'=' && n != u'>') return false;
    if (n == u'>') return c == u'<';
    return c == u'!' || c == u'^' || c == u'>' || c == u'<';
}

// Characters that end a token outside quotes and brackets.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case u'!':
    case u',':
    case u'<':
    case u'=':
    case u'>':
    case u'@':
    case zelvar::platform::FullWidthBlank:
        return true;
    default:
        return false;
    }
}

// Separators that are dropped rather than kept at the end of the token before them.
bool isDroppedSeparator(QChar c)
{
    return c == u' ' || c == u'@' || c == zelvar::platform::FullWidthBlank;
}

} // namespace

void SplitSqlCondition(const QString& text, const QStringList& words, int gap, QStringList& tokens,
                       QString& joined)
{
    tokens.clear();
    joined.clear();
    if (text.isEmpty()) return;

    // The walk goes by characters, so that a double-byte character is never taken
    // for the quote, bracket or separator its second byte happens to equal.
    QString pending;
    bool quoted = false;
    int depth = 0;
    const auto flush = [&] {
        // Skipping an empty pending keeps runs of blanks from producing empty tokens.
        if (!pending.isEmpty()) tokens << pending;
        pending.clear();
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        const bool hasNext = i + 1 < size;
        const QChar n = hasNext ? text[i + 1] : QChar();
        const bool inside = quoted || depth != 0;

        if (c == u'=' && hasNext) {
            if (inside) {
                pending += c;
            } else {
                flush();
                tokens << QStringLiteral("=");
            }
            continue;
        }
        if (hasNext && isTwoCharOperator(c, n)) {
            if (inside) {
                pending += c;
            } else {
                flush();
                tokens << QString(c) + n;
                // Steps over the second character; otherwise the "=" of ">=" would come round
                // again as an operator of its own.
                ++i;
            }
            continue;
        }
        // Covers LIKE'a%' written without a blank, where no separator has cut the keyword off yet.
        if (isQuote(c) && zelvar::core::upperAscii(pending) == QLatin1String("LIKE")) {
            tokens << pending;
            pending = c;
            quoted = true;
            continue;
        }
        if (isSeparator(c)) {
            if (inside) {
                pending += c;
            } else {
                // A comma stays with the token before it: "a,b" gives "a," and "b".
                if (!isDroppedSeparator(c)) pending += c;
                flush();
            }
            continue;
        }
        // With NVL among the words, "NVL(a,0)" gives "NVL" and "(a,0)"; the raised depth keeps the
        // comma from cutting.
        if (c == u'(' && !pending.isEmpty() &&
            words.contains(zelvar::core::upperAscii(pending), Qt::CaseInsensitive)) {
            tokens << pending;
            pending = c;
            ++depth;
            continue;
        }
        // A doubled quote inside a literal flips the flag twice, so the literal goes on.
        if (isQuote(c))
            quoted = !quoted;
        else if (c == u'(' || c == u'[')
            ++depth;
        else if (c == u')' || c == u']')
            --depth;
        pending += c;
    }
    flush();

    // A negative gap counts as 0. With a gap of 1, "a>=1" is joined as "a >= 1".
    const QString blanks(qMax(gap, 0), u' ');
    QString out;
    for (const QString& t : tokens)
        out += t + blanks;
    joined = TrimRightSpaces(out);
}
