// The word list's candidates by prefix over the keyed completion list: the same
// candidates, order and de-duplication as a plain walk over the names, for mixed case,
// non-ASCII and full-width names, keywords and prefixes longer than a key, and the keys
// kept in step as the list is added to, removed from, cleared and reloaded.
#include "core/ComplementItemList.h"
#include "sqleditor/Completion.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace zelvar::sqleditor;

namespace {

const QString kKeyword = QStringLiteral("KEYWORD");

TComplementItem item(const QString& name, const QString& kind = QStringLiteral("TABLE"))
{
    return {name, kind, QStringLiteral("SCOTT"), QString(), -1};
}

// The names of the word list, in the order the loader could leave them.
QList<TComplementItem> sampleItems()
{
    return {
        item(QStringLiteral("Emp")),
        item(QStringLiteral("EMP")),
        item(QStringLiteral("EMP"), kKeyword),
        item(QStringLiteral("EMP"), QStringLiteral("VIEW")),
        item(QStringLiteral("emp_dept")),
        item(QStringLiteral("EMP"), kKeyword),
        item(QStringLiteral("ｅｍｐ")),       // full-width small letters
        item(QStringLiteral("ＥＭＰ_表")),     // full-width capitals
        item(QStringLiteral("ıd")),          // dotless i upper-cases to I
        item(QStringLiteral("ſelect")),      // long s upper-cases to S
        item(QStringLiteral("straße")),
        item(QStringLiteral("STRASSE")),
        item(QStringLiteral("社員表")),
        item(QStringLiteral("社員番号")),
        item(QStringLiteral("Äpfel")),
        item(QStringLiteral("Ńame")),        // the same low seven bits as Ã
        item(QStringLiteral("ãb")),
        item(QStringLiteral("ABCDEFGH")),
        item(QStringLiteral("abcdefghi")),
        item(QStringLiteral("ABCDEFGHIJ_X")),
        item(QStringLiteral("ABCDEFGX")),
        item(QStringLiteral("ABCDEFG")),
        item(QString::fromUtf16(u"\U0001F600x")),
        item(QString::fromUtf16(u"A\0B", 3)),
        item(QStringLiteral("Σx")),
        item(QStringLiteral("ςy")),
        item(QStringLiteral("SELECT"), kKeyword),
        item(QStringLiteral("s")),
    };
}

// The candidates as "name/kind", as the editor's list shows them.
QStringList collect(const TComplementItemList& list, const QString& prefix)
{
    QList<TCandidate> out;
    collectPrefixMatches(list, prefix, out);
    QStringList names;
    for (const TCandidate& c : out)
        names << c.Name + QLatin1Char('/') + c.Type;
    return names;
}

// The plain walk the keys must agree with: every name upper-cased one UTF-16 unit for
// one by its simple mapping against the prefix upper-cased as a whole; a keyword always
// kept, another name only the first time.
QStringList plainWalk(const QList<TComplementItem>& items, const QString& prefix)
{
    const QString upper = prefix.toUpper();
    QSet<QString> seen;
    QStringList names;
    for (const TComplementItem& i : items) {
        if (i.Name.size() < upper.size()) continue;
        bool match = true;
        for (qsizetype k = 0; match && k < upper.size(); ++k)
            match = char16_t(QChar::toUpper(i.Name[k].unicode())) == upper[k].unicode();
        if (!match || (seen.contains(i.Name) && i.Kind != kKeyword)) continue;
        names << i.Name + QLatin1Char('/') + i.Kind;
        seen.insert(i.Name);
    }
    return names;
}

struct PrefixCase {
    QString prefix;
    QStringList expected;
};

const QList<PrefixCase>& prefixCases()
{
    static const QList<PrefixCase> cases = {
        {QStringLiteral("emp"),
         {"Emp/TABLE", "EMP/TABLE", "EMP/KEYWORD", "emp_dept/TABLE", "EMP/KEYWORD"}},
        {QStringLiteral("EmP_"), {"emp_dept/TABLE"}},
        {QStringLiteral("ｅｍ"), {"ｅｍｐ/TABLE", "ＥＭＰ_表/TABLE"}},
        {QStringLiteral("ＥＭＰ_"), {"ＥＭＰ_表/TABLE"}},
        {QStringLiteral("id"), {"ıd/TABLE"}},
        {QStringLiteral("i"), {"ıd/TABLE"}},
        {QStringLiteral("se"), {"ſelect/TABLE", "SELECT/KEYWORD"}},
        // ß upper-cases to SS in the prefix, but a name's ß stays one letter.
        {QStringLiteral("straß"), {"STRASSE/TABLE"}},
        {QStringLiteral("社員"), {"社員表/TABLE", "社員番号/TABLE"}},
        {QStringLiteral("社員番"), {"社員番号/TABLE"}},
        {QStringLiteral("äP"), {"Äpfel/TABLE"}},
        {QStringLiteral("ã"), {"ãb/TABLE"}},
        {QStringLiteral("ń"), {"Ńame/TABLE"}},
        {QStringLiteral("abcdefg"),
         {"ABCDEFGH/TABLE", "abcdefghi/TABLE", "ABCDEFGHIJ_X/TABLE", "ABCDEFGX/TABLE", "ABCDEFG/TABLE"}},
        {QStringLiteral("abcdefgh"), {"ABCDEFGH/TABLE", "abcdefghi/TABLE", "ABCDEFGHIJ_X/TABLE"}},
        // Longer than a key: the characters past the eighth decide.
        {QStringLiteral("abcdefghi"), {"abcdefghi/TABLE", "ABCDEFGHIJ_X/TABLE"}},
        {QStringLiteral("AbcdefghiJ_"), {"ABCDEFGHIJ_X/TABLE"}},
        {QStringLiteral("abcdefghiZ"), {}},
        {QString::fromUtf16(u"\U0001F600"), {QString::fromUtf16(u"\U0001F600x/TABLE")}},
        {QString::fromUtf16(u"a\0", 2), {QString::fromUtf16(u"A\0B/TABLE", 9)}},
        {QStringLiteral("σ"), {"Σx/TABLE", "ςy/TABLE"}},
        {QStringLiteral("s"), {"ſelect/TABLE", "straße/TABLE", "STRASSE/TABLE", "SELECT/KEYWORD", "s/TABLE"}},
        {QStringLiteral("zz"), {}},
    };
    return cases;
}

void expectKeysInStep(const TComplementItemList& list)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.keys()[i], TComplementItemList::keyOf(list[i].Name)) << list[i].Name.toStdString();
}

// Every prefix of the table gives over the list what the plain walk gives over its items.
void expectSameAsPlainWalk(const TComplementItemList& list, const char* step)
{
    expectKeysInStep(list);
    for (const PrefixCase& c : prefixCases())
        EXPECT_EQ(collect(list, c.prefix), plainWalk(list.items(), c.prefix))
            << step << ": " << c.prefix.toStdString();
}

TEST(PrefixMatchTest, CandidatesKeepCaseRulesOrderAndKeywords)
{
    const TComplementItemList list(sampleItems());
    for (const PrefixCase& c : prefixCases()) {
        EXPECT_EQ(collect(list, c.prefix), c.expected) << c.prefix.toStdString();
        EXPECT_EQ(c.expected, plainWalk(list.items(), c.prefix)) << c.prefix.toStdString();
    }
    // No prefix: every item, names once (the EMP view goes), keywords always.
    EXPECT_EQ(collect(list, QString()), plainWalk(list.items(), QString()));
    EXPECT_EQ(collect(list, QString()).size(), list.size() - 1);
}

TEST(PrefixMatchTest, KeysStayInStepAsTheListChanges)
{
    const QList<TComplementItem> sample = sampleItems();
    TComplementItemList list;
    expectSameAsPlainWalk(list, "empty");
    for (qsizetype i = 0; i < sample.size(); i += 2)
        list.append(sample[i]);
    expectSameAsPlainWalk(list, "added one by one");
    list.append(sample);
    expectSameAsPlainWalk(list, "added as a list");
    // Out of the front, the middle and the end.
    list.removeAt(0);
    list.removeAt(list.size() / 2);
    list.removeAt(list.size() - 1);
    expectSameAsPlainWalk(list, "removed");
    while (list.size() > 3)
        list.removeAt(1);
    expectSameAsPlainWalk(list, "removed down to three");
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(collect(list, QStringLiteral("e")).isEmpty());
    list.append(item(QStringLiteral("EMPNO")));
    expectSameAsPlainWalk(list, "added after clearing");
    EXPECT_EQ(collect(list, QStringLiteral("emp")), QStringList{"EMPNO/TABLE"});
    list.assign(sample);
    expectSameAsPlainWalk(list, "reloaded");
    EXPECT_EQ(collect(list, QStringLiteral("emp")), prefixCases()[0].expected);
    list.assign({item(QStringLiteral("DEPT"))});
    expectSameAsPlainWalk(list, "reloaded smaller");
    EXPECT_TRUE(collect(list, QStringLiteral("emp")).isEmpty());
}

} // namespace
