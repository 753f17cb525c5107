// Placeholders of XML statement files and bind parameters of SQL.
#include "sqleditor/TextConversions.h"

#include <gtest/gtest.h>

using namespace zelvar::sqleditor;

TEST(Placeholders, WholeTokensBecomeBindParametersAndBack)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT * FROM EMP WHERE EMPNO = ?EMPNO? AND DEPTNO=?DEPTNO?",
         "SELECT * FROM EMP WHERE EMPNO = :EMPNO AND DEPTNO=:DEPTNO"},
        {"IN (?A?,?B?)", "IN (:A,:B)"},
        // Inside strings, comments and longer words nothing changes.
        {"SELECT '?A?' FROM T -- ?A?\nWHERE X?A? = ?A?", "SELECT '?A?' FROM T -- ?A?\nWHERE X?A? = :A"},
        {"WHERE A = ? AND B = ??", "WHERE A = ? AND B = ??"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertPlaceholders(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    QList<TBindVarInfo> found;
    const QString sql = ConvertPlaceholders(QStringLiteral("X = ?ID? OR Y = ?ID? OR Z = ?NAME?"), &found);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].Placeholder, QStringLiteral("?ID?"));
    EXPECT_EQ(found[0].BindName, QStringLiteral(":ID"));
    // The way back touches only whole bind names.
    EXPECT_EQ(RestorePlaceholders(sql + QStringLiteral(" AND W = :IDX"), found),
              QStringLiteral("X = ?ID? OR Y = ?ID? OR Z = ?NAME? AND W = :IDX"));
}
