/*
 * Decides which database objects a job takes, from a list of values such as TABLE or INDEX:"LIKE
 * 'A%'". parse turns each value into a rule: the part before the colon is folded to a known kind,
 * and the clause after it is cut into tokens and checked against a small grammar. The queries then
 * walk the stored rules, and one matching rule is enough. The include or exclude mode is shared by
 * all rules, so parse has to run before the queries, and a second call adds rules but replaces the
 * mode.
 */
#include "tools/ObjectFilter.h"

#include <QRegularExpression>

namespace zelvar::tools {

namespace {

// The words and quoted literals of a name clause; false for an unclosed literal.
struct Token {
    QString text;
    // Keeps a quoted 'IN' or '(' from being taken for a keyword or punctuation.
    bool literal = false;
};

// Words are upper-cased so that keywords match in either case, while literals keep their case
// because names are compared exactly.
bool tokenize(const QString& text, QList<Token>* tokens)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString value;
            ++i;
            while (true) {
                if (i >= text.size()) return false;
                if (text[i] == u'\'') {
                    // A doubled quote stands for one quote inside the literal: 'O''NEIL' yields
                    // O'NEIL.
                    if (i + 1 < text.size() && text[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            *tokens << Token{value, true};
        } else if (c == u'(' || c == u')' || c == u',' || c == u'=') {
            *tokens << Token{QString(c), false};
            ++i;
        } else if (c == u'!' || c == u'<') {
            // Both != and <> become the token !=, so the parser knows one spelling; a lone ! or <
            // stays a token that no clause accepts.
            if (i + 1 < text.size() && text[i + 1] == (c == u'!' ? u'=' : u'>')) {
                *tokens << Token{QStringLiteral("!="), false};
                i += 2;
            } else {
                *tokens << Token{QString(c), false};
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_'))
                ++i;
            // A character of no known class becomes a token of its own; without this step i would
            // stay put and the loop would never end.
            if (i == start) ++i;
            *tokens << Token{text.mid(start, i - start).toUpper(), false};
        }
    }
    return true;
}

bool likeMatches(const QString& pattern, const QString& name)
{
    QString re;
    for (const QChar c : pattern) {
        if (c == u'%')
            re += QStringLiteral(".*");
        else if (c == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole name: A_ matches AB but neither ABC nor XAB.
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::DotMatchesEverythingOption)
        .match(name)
        .hasMatch();
}

// A kind as given, with the names the dump's own kinds go by.
QString canonicalKind(QString kind)
{
    kind = kind.trimmed().toUpper();
    if (kind == QLatin1String("OBJECT_GRANT")) return QStringLiteral("GRANT");
    // Bodies have no kind of their own here, so a rule given for a body acts on the whole package
    // or type.
    if (kind == QLatin1String("PACKAGE_BODY") || kind == QLatin1String("PACKAGE BODY"))
        return QStringLiteral("PACKAGE");
    if (kind == QLatin1String("TYPE_BODY") || kind == QLatin1String("TYPE BODY"))
        return QStringLiteral("TYPE");
    return kind;
}

} // namespace

const QStringList& ObjectFilter::kinds()
{
    static const QStringList all = {
        QStringLiteral("TABLE"),          QStringLiteral("INDEX"),     QStringLiteral("CONSTRAINT"),
        QStringLiteral("REF_CONSTRAINT"), QStringLiteral("GRANT"),     QStringLiteral("COMMENT"),
        QStringLiteral("TRIGGER"),        QStringLiteral("VIEW"),      QStringLiteral("SEQUENCE"),
        QStringLiteral("SYNONYM"),        QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
        QStringLiteral("PACKAGE"),        QStringLiteral("TYPE")};
    return all;
}

// Fills the rule as it reads, so after false the rule is half set and must be dropped, as parse
// does.
bool ObjectFilter::parseClause(const QString& text, Rule* rule)
{
    QList<Token> t;
    if (!tokenize(text, &t) || t.isEmpty()) return false;
    qsizetype i = 0;
    auto word = [&](const char* w) { return i < t.size() && !t[i].literal && t[i].text == QLatin1String(w); };
    if (word("NOT")) {
        rule->negated = true;
        ++i;
    }
    if (word("=") || word("!=")) {
        // NOT goes with LIKE and IN only; for equality the negated form is !=, so NOT = 'A' is
        // refused.
        if (rule->negated) return false;
        rule->negated = t[i].text == QLatin1String("!=");
        rule->op = Rule::Equal;
        ++i;
        if (i >= t.size() || !t[i].literal) return false;
        rule->names << t[i++].text;
    } else if (word("LIKE")) {
        rule->op = Rule::Like;
        ++i;
        if (i >= t.size() || !t[i].literal) return false;
        rule->names << t[i++].text;
    } else if (word("IN")) {
        rule->op = Rule::In;
        ++i;
        if (!word("(")) return false;
        ++i;
        // Takes one literal, then a comma or the closing parenthesis, so an empty list and a
        // trailing comma both fail.
        while (true) {
            if (i >= t.size() || !t[i].literal) return false;
            rule->names << t[i++].text;
            if (word(")")) {
                ++i;
                break;
            }
            if (!word(",")) return false;
            ++i;
        }
    } else {
        return false;
    }
    // Leftover tokens make the clause invalid, as in = 'A' 'B'.
    return i == t.size();
}

// Stops at the first bad value; rules from the values before it stay in the filter.
bool ObjectFilter::parse(const QStringList& values, bool include, QStringList* errors)
{
    include_ = include;
    const QString key = include ? QStringLiteral("INCLUDE") : QStringLiteral("EXCLUDE");
    for (const QString& value : values) {
        // Only the first colon separates, so a name in the clause may contain colons.
        const qsizetype colon = value.indexOf(u':');
        Rule rule;
        rule.kind = canonicalKind(colon < 0 ? value : value.left(colon));
        if (!kinds().contains(rule.kind)) {
            *errors << QStringLiteral("ORA-39001: invalid argument value")
                    << QStringLiteral("ORA-39038: Object path \"%1\" is not supported for this job.")
                           .arg(colon < 0 ? value.trimmed() : value.left(colon).trimmed());
            return false;
        }
        if (colon >= 0) {
            QString clause = value.mid(colon + 1).trimmed();
            if (clause.size() >= 2 && clause.startsWith(u'"') && clause.endsWith(u'"'))
                clause = clause.mid(1, clause.size() - 2);
            if (!parseClause(clause, &rule)) {
                *errors << QStringLiteral("ORA-39001: invalid argument value")
                        << QStringLiteral("ORA-39071: Value for %1 is badly formed.").arg(key)
                        << QStringLiteral("ORA-00920: invalid name clause \"%1\": only =, !=, IN (...) and "
                                          "LIKE on quoted names, each with NOT, are taken")
                               .arg(clause);
                return false;
            }
        }
        rules_ << rule;
    }
    return true;
}

bool ObjectFilter::Rule::matches(const QString& name) const
{
    bool hit = true;
    switch (op) {
    case Any:
        return true;
    case Equal:
    case In:
        hit = names.contains(name);
        break;
    case Like:
        hit = likeMatches(names.first(), name);
        break;
    }
    // Negation flips the result: NOT IN ('A') gives hit false for B, and false != true is a match.
    return hit != negated;
}

// Rules are joined by OR, so != 'A' and != 'B' given as two rules for one kind together match
// every name. The kind must be spelled as in kinds(), since it is compared exactly.
bool ObjectFilter::matched(const QString& kind, const QString& name) const
{
    for (const Rule& r : rules_)
        if (r.kind == kind && r.matches(name)) return true;
    return false;
}

bool ObjectFilter::wanted(const QString& kind, const QString& name) const
{
    // With no rules everything passes, even in include mode.
    if (rules_.isEmpty()) return true;
    return include_ ? matched(kind, name) : !matched(kind, name);
}

// For objects that belong to another one. Including TABLE and INDEX:"LIKE 'A%'" keeps a table's
// triggers, as no rule names that kind, but drops its index B1.
bool ObjectFilter::dependentWanted(const QString& kind, const QString& name) const
{
    if (rules_.isEmpty()) return true;
    if (!include_) return !matched(kind, name);
    // included with its owner, unless the kind is named for itself: then only what matches
    for (const Rule& r : rules_)
        if (r.kind == kind) return matched(kind, name);
    return true;
}

} // namespace zelvar::tools
