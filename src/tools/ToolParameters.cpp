/*
 * Turns command-line words and parameter file text into one list of parameters, params_, which the
 * lookup methods then read. parseArguments handles the words itself, but hands parenthesised lists
 * and the contents of PARFILE files to parseText, so both sources share one list syntax. Keys are
 * stored in upper case and checked against the known ones; each value carries a flag saying
 * whether it was quoted. Parsing must come before the lookups, and parameters taken before an
 * error stay in the list.
 */
#include "tools/ToolParameters.h"

#include "components/ConsoleRunner.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QProcessEnvironment>

namespace zelvar::tools {

namespace {

QString unknownKey(const QString& key)
{
    return QStringLiteral("LRM-00101: unknown parameter name '%1'").arg(key);
}

// Reads a list "( a, "b" c )" from text at i (at the "("); values and their quoting.
bool readList(const QString& text, qsizetype& i, ToolParameter& p, const QString& key, QString* error)
{
    // On success i is left just past the ")", where parseText goes on. Blanks, line breaks and
    // commas all separate items, so "(a,,b)" gives two values and "()" gives none.
    ++i; // "("
    while (true) {
        while (i < text.size() && (text[i].isSpace() || text[i] == u','))
            ++i;
        if (i >= text.size()) {
            *error = QStringLiteral("LRM-00116: syntax error at '%1' following '='").arg(key);
            return false;
        }
        if (text[i] == u')') {
            ++i;
            return true;
        }
        const QChar q = text[i];
        if (q == u'"' || q == u'\'') {
            // Inside quotes, commas, blanks and parentheses belong to the value; it ends at the
            // next quote of the same kind, so "it's" in double quotes stays whole.
            const qsizetype end = text.indexOf(q, i + 1);
            if (end < 0) {
                *error = QStringLiteral("LRM-00112: multiple values not allowed for parameter '%1'").arg(key);
                return false;
            }
            p.values << text.mid(i + 1, end - i - 1);
            // values and quoted grow in step, as values() reads quoted[i] for values[i].
            p.quoted << true;
            i = end + 1;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace() && text[i] != u',' && text[i] != u')')
            ++i;
        p.values << text.mid(start, i - start);
        p.quoted << false;
    }
}

// Keys whose value is a clause with quotes, commas and blanks of its own (an object filter's
// name clause): taken whole, the rest of the line in a parameter file.
bool clauseKey(const QString& key)
{
    return key == QLatin1String("EXCLUDE") || key == QLatin1String("INCLUDE") ||
           key == QLatin1String("QUERY");
}

bool isKeyChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

ToolParameters::ToolParameters(QStringList knownKeys) : known_(std::move(knownKeys)) {}

// Appends the parameters of a text such as "TABLES=(a, b) ROWS=n" to params_. Line breaks count as
// blanks between parameters, so several may share a line and a list may span lines.
bool ToolParameters::parseText(const QString& text, QString* error)
{
    qsizetype i = 0;
    while (true) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size()) return true;
        // A "#" starts a comment only where a key could begin; within an unquoted value it is an
        // ordinary character.
        if (text[i] == u'#') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isKeyChar(text[i]))
            ++i;
        const QString key = text.mid(start, i - start).toUpper();
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        if (key.isEmpty() || i >= text.size() || text[i] != u'=') {
            // With an empty key i has not moved from start, so the length is raised to 1 to let
            // the message show the offending character.
            const QString word = text.mid(start, qMax<qsizetype>(i - start, 1)).section(u'\n', 0, 0);
            *error = key.isEmpty()
                         ? QStringLiteral("LRM-00111: no closing quote for value '%1'").arg(word)
                         : QStringLiteral("LRM-00108: invalid positional parameter value '%1'").arg(key);
            return false;
        }
        if (!known_.contains(key)) {
            *error = unknownKey(key);
            return false;
        }
        ++i; // "="
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        ToolParameter p;
        p.key = key;
        if (clauseKey(key)) {
            // The clause runs to the end of the line with its quotes kept, so nothing else can
            // follow it there.
            const qsizetype vstart = i;
            while (i < text.size() && text[i] != u'\n')
                ++i;
            const QString clause = text.mid(vstart, i - vstart).trimmed();
            if (clause.isEmpty()) {
                *error = QStringLiteral("LRM-00116: syntax error at '%1' following '='").arg(key);
                return false;
            }
            p.values << clause;
            p.quoted << false;
        } else if (i < text.size() && text[i] == u'(') {
            p.list = true;
            if (!readList(text, i, p, key, error)) return false;
        } else if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i];
            const qsizetype end = text.indexOf(q, i + 1);
            if (end < 0) {
                *error =
                    QStringLiteral("LRM-00111: no closing quote for value '%1'").arg(text.mid(i + 1, 20));
                return false;
            }
            p.values << text.mid(i + 1, end - i - 1);
            p.quoted << true;
            i = end + 1;
        } else {
            const qsizetype vstart = i;
            while (i < text.size() && !text[i].isSpace())
                ++i;
            if (i == vstart) {
                *error = QStringLiteral("LRM-00116: syntax error at '%1' following '='").arg(key);
                return false;
            }
            // "A,B" given without parentheses is a list as well
            const QString word = text.mid(vstart, i - vstart);
            // "A,B" becomes two values and a list, "A" one value and no list; empty parts are
            // dropped.
            for (const QString& part : word.split(u',', Qt::SkipEmptyParts)) {
                p.values << part;
                p.quoted << false;
            }
            p.list = p.values.size() > 1;
        }
        params_ << p;
    }
}

bool ToolParameters::parseArguments(const QStringList& arguments, QString* error)
{
    // Here each word is one parameter, so an unquoted value may contain blanks, which would end it
    // in parseText.
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        QString arg = arguments[k];
        const qsizetype eq = arg.indexOf(u'=');
        if (eq < 0) {
            // Only the first word may come without a key. It is marked as quoted, so values()
            // never changes its case.
            if (k == 0 && known_.contains(QStringLiteral("USERID"))) {
                // "user/password" or, in one word with blanks, "'sys/pw AS SYSDBA'"
                ToolParameter p{QStringLiteral("USERID"), {arg}, {true}, false};
                params_ << p;
                continue;
            }
            *error = QStringLiteral("LRM-00108: invalid positional parameter value '%1'").arg(arg);
            return false;
        }
        const QString key = arg.left(eq).trimmed().toUpper();
        QString value = arg.mid(eq + 1);
        // A list whose items the shell gave as separate words
        if (value.trimmed().startsWith(u'(') && !clauseKey(key)) {
            // The words "TABLES=(a," and "b)" are joined to "(a, b)". If no ")" turns up, the
            // remaining words are all used up and readList reports the syntax error.
            while (!value.contains(u')') && k + 1 < arguments.size())
                value += u' ' + arguments[++k];
            if (!parseText(key + u'=' + value, error)) return false;
            continue;
        }
        if (!known_.contains(key)) {
            *error = unknownKey(key);
            return false;
        }
        ToolParameter p;
        p.key = key;
        // The length test keeps a lone quote character from counting as a pair, and keeps value[0]
        // from being read on an empty value.
        const bool quoted = value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) &&
                            value.endsWith(value[0]);
        if (clauseKey(key)) {
            p.values << value.trimmed();
            p.quoted << false;
        } else if (quoted) {
            p.values << value.mid(1, value.size() - 2);
            p.quoted << true;
        } else if (key != QLatin1String("USERID") && key != QLatin1String("PARFILE") &&
                   value.contains(u',')) {
            // USERID and PARFILE do not get here, so a comma in a logon or a path does not split
            // it.
            for (const QString& part : value.split(u',', Qt::SkipEmptyParts)) {
                p.values << part.trimmed();
                p.quoted << false;
            }
            p.list = true;
        } else {
            p.values << value;
            p.quoted << false;
        }
        params_ << p;
    }
    // The parameter files, read where they stand in the order given
    const QList<ToolParameter> given = params_;
    // The loop runs over a copy because parseText appends to params_. A PARFILE named inside a
    // parameter file is therefore stored but not opened.
    for (const ToolParameter& p : given) {
        if (p.key != QLatin1String("PARFILE")) continue;
        for (const QString& path : p.values) {
            QString text;
            if (!readClientTextFile(path, &text)) {
                *error = QStringLiteral("LRM-00109: could not open parameter file '%1'").arg(path);
                return false;
            }
            if (!parseText(text, error)) return false;
        }
    }
    return true;
}

// Searches from the end, so the last of several settings of a key wins. The key must be given in
// upper case, and the pointer holds only until params_ changes.
const ToolParameter* ToolParameters::find(const QString& key) const
{
    for (qsizetype i = params_.size() - 1; i >= 0; --i)
        if (params_[i].key == key) return &params_[i];
    return nullptr;
}

bool ToolParameters::has(const QString& key) const
{
    return find(key) != nullptr;
}

// The fallback also serves for a key that is present without values, as after "KEY=()".
QString ToolParameters::value(const QString& key, const QString& fallback) const
{
    const ToolParameter* p = find(key);
    return p && !p->values.isEmpty() ? p->values.first() : fallback;
}

// Unlike find, this gathers the values of every occurrence: TABLES=a and TABLES=b together give
// both. With upperNames, unquoted names are raised to upper case and quoted ones keep theirs.
QStringList ToolParameters::values(const QString& key, bool upperNames) const
{
    QStringList out;
    for (const ToolParameter& p : params_) {
        if (p.key != key) continue;
        for (qsizetype i = 0; i < p.values.size(); ++i)
            out << (upperNames && !p.quoted[i] ? p.values[i].toUpper() : p.values[i]);
    }
    return out;
}

// A missing key gives the fallback and succeeds. A key without values reads as an empty string and
// is refused, with the fallback left in *value.
bool ToolParameters::flag(const QString& key, bool fallback, bool* value, QString* error) const
{
    *value = fallback;
    const ToolParameter* p = find(key);
    if (!p) return true;
    const QString v = p->values.value(0).toUpper();
    if (v == QLatin1String("Y") || v == QLatin1String("YES") || v == QLatin1String("TRUE") || v == u"1") {
        *value = true;
        return true;
    }
    if (v == QLatin1String("N") || v == QLatin1String("NO") || v == QLatin1String("FALSE") || v == u"0") {
        *value = false;
        return true;
    }
    *error =
        QStringLiteral("LRM-00121: '%1' is not an allowable value for '%2'").arg(p->values.value(0), key);
    return false;
}

bool ToolParameters::number(const QString& key, qint64 fallback, qint64* value, QString* error) const
{
    *value = fallback;
    const ToolParameter* p = find(key);
    if (!p) return true;
    bool ok = false;
    const qint64 n = p->values.value(0).toLongLong(&ok);
    // Text that is not a whole number, or one too large for 64 bits, clears ok; negative numbers
    // are refused as well.
    if (!ok || n < 0) {
        *error =
            QStringLiteral("LRM-00121: '%1' is not an allowable value for '%2'").arg(p->values.value(0), key);
        return false;
    }
    *value = n;
    return true;
}

bool ToolParameters::choice(const QString& key, const QStringList& choices, const QString& fallback,
                            QString* value, QString* error) const
{
    *value = fallback;
    const ToolParameter* p = find(key);
    if (!p) return true;
    const QString v = p->values.value(0).toUpper();
    // The comparison is exact on the upper-cased value, so the choices must be passed in upper
    // case. The fallback itself is not checked against them.
    if (!choices.contains(v)) {
        *error =
            QStringLiteral("LRM-00121: '%1' is not an allowable value for '%2'").arg(p->values.value(0), key);
        return false;
    }
    *value = v;
    return true;
}

// Decodes the file with the character set that the environment gives for the console, the same
// test ToolLog uses for its output. When the file cannot be opened, *text is left as it was.
bool readClientTextFile(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    const auto encoding = components::consoleEncoding(QProcessEnvironment::systemEnvironment());
    *text = encoding == components::ConsoleEncoding::ShiftJis ? platform::fromSjis(bytes)
                                                              : QString::fromUtf8(bytes);
    return true;
}

} // namespace zelvar::tools
