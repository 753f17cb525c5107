/*
 * Looks up the columns of one index or one constraint in the dictionary views and folds the rows
 * into a single text. Both functions bind the names as parameters, gather COLUMN_NAME row by row
 * in the order the query sorts them, and assign Output last, so the caller's text survives an
 * empty result or an exception.
 */
#include "core/KeyColumnLookups.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "oci/OCIDataSet.h"

#include <QStringList>

using namespace zelvar::core;

void GetIndexColumnNames(const QString& Owner, const QString& IndexName, QString& Output)
{
    const std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
    prepareReader(*q,
                  QStringLiteral("/* Zelvar */ SELECT COLUMN_NAME FROM ALL_IND_COLUMNS\r\n"
                                 "WHERE INDEX_OWNER = :OWNER AND INDEX_NAME = :INDNAME\r\n"
                                 "ORDER BY COLUMN_POSITION"),
                  {QStringLiteral("OWNER"), QStringLiteral("INDNAME")}, {Owner, IndexName});
    q->Open();
    QStringList columns;
    while (!q->Eof()) {
        columns << fieldText(*q, QStringLiteral("COLUMN_NAME"));
        q->Next();
    }
    // Rows DEPTNO and ENAME give "DEPTNO,ENAME".
    if (!columns.isEmpty()) Output = columns.join(QLatin1Char(','));
}

void GetConstraintColumnText(const QString& Owner, const QString& ConstraintName, QString& Output)
{
    const std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
    prepareReader(*q,
                  QStringLiteral("/* Zelvar */ SELECT OWNER, TABLE_NAME, COLUMN_NAME, POSITION\r\n"
                                 "FROM SYS.ALL_CONS_COLUMNS\r\n"
                                 "WHERE OWNER = :OWNER AND CONSTRAINT_NAME = :CONSTRAINT\r\n"
                                 "ORDER BY POSITION"),
                  {QStringLiteral("OWNER"), QStringLiteral("CONSTRAINT")}, {Owner, ConstraintName});
    q->Open();
    // Without a current row there is no owner or table name to build the head from.
    if (q->Eof()) return;
    // Read from the first row before the loop moves on; the rows of one constraint share owner and
    // table. Columns EMPNO and ENAME of SCOTT.EMP give "SCOTT.EMP/EMPNO,ENAME".
    const QString head = fieldText(*q, QStringLiteral("OWNER")) + QLatin1Char('.') +
                         fieldText(*q, QStringLiteral("TABLE_NAME"));
    QStringList columns;
    while (!q->Eof()) {
        columns << fieldText(*q, QStringLiteral("COLUMN_NAME"));
        q->Next();
    }
    Output = head + QLatin1Char('/') + columns.join(QLatin1Char(','));
}
