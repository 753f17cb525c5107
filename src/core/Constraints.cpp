/*
 * Loads a table's constraints from the data dictionary into the shared ConstraintList and answers
 * questions about keys, checks and foreign keys by scanning that list. GetTableConstraints has to
 * run first: the list lookups take no table name and describe whichever table was loaded last. The
 * list holds one entry per constraint column, grouped by constraint and in position order, and the
 * code that joins columns or numbers foreign keys depends on that order. The referenced side of a
 * foreign key is not in the list and costs a query per key. The comment setters stand apart: they
 * build a COMMENT statement, run it and log its success.
 */
#include "core/Constraints.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

namespace {

// The order matters to readReferencedKey, which starts its text anew at position 1: a row of
// position 2 arriving earlier would be lost.
const QString constraintColumnsSql =
    QStringLiteral("/* Zelvar */ SELECT OWNER,TABLE_NAME,COLUMN_NAME,POSITION\r\n"
                   "FROM SYS.ALL_CONS_COLUMNS\r\n"
                   "WHERE OWNER=:OWNER AND CONSTRAINT_NAME=:CONSTRAINT\r\n"
                   "ORDER BY POSITION");

// The columns of one constraint of ConstraintList, each through QuoteObjectName; a
// position-1 item starts the text anew.
QString keyColumns(const QString& constraintName)
{
    // With A at position 1 and B at position 2 the text becomes quoted A, then ", " and quoted B.
    // A name that is not in the list gives an empty text.
    QString columns;
    for (const TTableConstraintInfo& c : ConstraintList) {
        if (c.ConstraintName != constraintName) continue;
        if (c.Position == 1)
            columns = QuoteObjectName(c.ColumnName);
        else
            columns += QStringLiteral(", ") + QuoteObjectName(c.ColumnName);
    }
    return columns;
}

// Reads the referenced key's rows: the position-1 row gives owner and table; the column
// names are joined by ", " after passing through quote.
bool readReferencedKey(const QString& owner, const QString& constraintName, QString& table, QString& columns,
                       QString (*quote)(const QString&))
{
    // Without a row the loop writes nothing, so table and columns keep what the caller passed in.
    return runReader(2, QStringLiteral("外部ｷｰ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, constraintColumnsSql, {QStringLiteral("OWNER"), QStringLiteral("CONSTRAINT")},
                      {owner, constraintName});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString column = quote(fieldText(q, QStringLiteral("COLUMN_NAME")));
            // The rows of one key share owner and table, so one reading is enough. Rows (1, A) and
            // (2, B) give "A, B" when quote changes nothing.
            if (fieldInt(q, QStringLiteral("POSITION")) == 1) {
                table = QualifyObjectName(fieldText(q, QStringLiteral("OWNER")),
                                          fieldText(q, QStringLiteral("TABLE_NAME")));
                columns = column;
            } else {
                columns += QStringLiteral(", ") + column;
            }
        }
    });
}

// Stands in for QuoteObjectName as the quote argument when the names are wanted as the dictionary
// stores them.
QString asIs(const QString& name)
{
    return name;
}

// The elements of a comma text: separated by commas or blanks, double quotes group
// (a doubled quote inside stands for one).
QStringList commaTextItems(const QString& text)
{
    // The text A, "B C",,D gives the items A, B C and D: a run of separators counts as one, so
    // empty elements vanish unless written as "".
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == u',' || text[i].unicode() <= u' '))
            ++i;
        // Trailing separators end here; without this test the next line would read past the end of
        // the text.
        if (i >= n) break;
        QString item;
        // A quote groups only as the first character of an item; further on in an unquoted item it
        // is an ordinary character.
        if (text[i] == u'"') {
            ++i;
            // When the closing quote is missing, the item runs to the end of the text.
            while (i < n) {
                if (text[i] == u'"') {
                    // The pair has to be tested before the closing quote, or "A""B" would end
                    // after A instead of giving A"B.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Takes at least one character, since the skip above stopped at a non-separator; that
            // keeps the outer loop moving.
            while (i < n && text[i] != u',' && text[i].unicode() > u' ')
                item += text[i++];
        }
        items << item;
    }
    return items;
}

QString quotedName(const QString& name)
{
    // The quotes are put on whatever the name looks like, so lower case and blanks survive.
    // Doubling an inner quote keeps it from ending the name: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

bool GetTableConstraints(const QString& Owner, const QString& TableName)
{
    // Read once so that the select list and the row filter below agree: GENERATED may be asked of
    // a row only when it was selected.
    const bool withGenerated = Server10OrLater;
    return runReader(2, QStringLiteral("表制約取得(SELECT)"), [&](TOCIQuery& q) {
        // DECODE sorts primary key, unique keys, foreign keys and then the rest. Ordering by name
        // and position after that keeps the columns of a constraint adjacent and ascending, which
        // GetForeignKeyList and the column joins need.
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT I.OWNER,I.CONSTRAINT_NAME,\r\n"
                                     "I.CONSTRAINT_TYPE,I.TABLE_NAME,C.COLUMN_NAME,\r\n"
                                     "I.SEARCH_CONDITION,I.DELETE_RULE,I.R_OWNER,\r\n"
                                     "I.R_CONSTRAINT_NAME,I.STATUS,C.POSITION%1\r\n"
                                     "FROM SYS.ALL_CONSTRAINTS I,SYS.ALL_CONS_COLUMNS C\r\n"
                                     "WHERE I.OWNER=:OWNER AND I.TABLE_NAME=:OBJECT AND\r\n"
                                     "I.OWNER=C.OWNER AND I.TABLE_NAME=C.TABLE_NAME AND\r\n"
                                     "I.CONSTRAINT_NAME=C.CONSTRAINT_NAME\r\n"
                                     "ORDER BY\r\n"
                                     "DECODE(CONSTRAINT_TYPE, 'P', 0, 'U', 1, 'R', 2, 3),\r\n"
                                     "CONSTRAINT_NAME,C.POSITION")
                          .arg(withGenerated ? QStringLiteral(",I.GENERATED") : QString()),
                      {QStringLiteral("OWNER"), QStringLiteral("OBJECT")}, {Owner, TableName});
        q.Open();
        // Cleared after Open, so a statement that fails to open leaves the earlier entries in
        // place, while an error during the loop leaves a partly filled list.
        ClearConstraintList();
        for (; !q.Eof(); q.Next()) {
            const QString type = fieldText(q, QStringLiteral("CONSTRAINT_TYPE"));
            const QString name = fieldText(q, QStringLiteral("CONSTRAINT_NAME"));
            // Keys are kept whatever GENERATED says: a primary key created without a name
            // is still the table's key. Checks keep only the named ones; the generated
            // NOT NULL checks are the "SYS_" ones.
            if (type == QLatin1String("C")) {
                // The name test also works where GENERATED was not selected; the test after it
                // drops system-named checks by the flag.
                if (name.startsWith(QLatin1String("SYS_"))) continue;
                if (withGenerated && fieldText(q, QStringLiteral("GENERATED")) != QLatin1String("USER NAME"))
                    continue;
            } else if (type != QLatin1String("P") && type != QLatin1String("U") &&
                       type != QLatin1String("R")) {
                // Other types, such as V for a view's check option, are dropped because the
                // lookups ask for P, U, R and C.
                continue;
            }
            // A two-column key adds two entries that repeat the constraint's data and differ in
            // ColumnName and Position.
            TTableConstraintInfo c;
            c.ConstraintName = name;
            c.Owner = fieldText(q, QStringLiteral("OWNER"));
            c.ConstraintType = type;
            c.TableName = fieldText(q, QStringLiteral("TABLE_NAME"));
            c.Status = fieldText(q, QStringLiteral("STATUS"));
            c.ColumnName = fieldText(q, QStringLiteral("COLUMN_NAME"));
            c.SearchCondition = fieldText(q, QStringLiteral("SEARCH_CONDITION"));
            c.DeleteRule = fieldText(q, QStringLiteral("DELETE_RULE"));
            c.ROwner = fieldText(q, QStringLiteral("R_OWNER"));
            c.RConstraintName = fieldText(q, QStringLiteral("R_CONSTRAINT_NAME"));
            c.Position = fieldInt(q, QStringLiteral("POSITION"));
            ConstraintList.append(c);
        }
    });
}

// Positions count from 1, so 0 is free to mean "not in the key": for a key on (A, B), B gives 2
// and C gives 0.
int GetPrimaryKeyPosition(const QString& ColumnName)
{
    for (const TTableConstraintInfo& c : ConstraintList)
        if (c.ConstraintType == QLatin1String("P") && c.ColumnName == ColumnName) return c.Position;
    return 0;
}

// Tests membership alone: the second column of a key gives 1 here, where GetPrimaryKeyPosition
// gives 2.
int IsPrimaryKeyColumn(const QString& ColumnName)
{
    for (const TTableConstraintInfo& c : ConstraintList)
        if (c.ConstraintType == QLatin1String("P") && c.ColumnName == ColumnName) return 1;
    return 255;
}

void IsUniqueKeyColumn(const QString& ColumnName, QString& Flag)
{
    // Cleared first so that a flag left from another column does not survive a miss.
    Flag.clear();
    for (const TTableConstraintInfo& c : ConstraintList)
        if (c.ConstraintType == QLatin1String("U") && c.ColumnName == ColumnName) {
            Flag = QStringLiteral("Y");
            return;
        }
}

void GetCheckCondition(const QString& ColumnName, QString& Condition)
{
    Condition.clear();
    // With several checks on a column the first in list order wins, that is, the first by
    // constraint name. A check over two columns has an entry for each, so both columns give the
    // same condition.
    for (const TTableConstraintInfo& c : ConstraintList)
        if (c.ConstraintType == QLatin1String("C") && c.ColumnName == ColumnName) {
            Condition = c.SearchCondition;
            return;
        }
}

void GetPrimaryKeyColumns(const QString& ConstraintName, QString& Columns)
{
    // The name alone picks the entries and the type is not tested, so primary and unique keys
    // share the same join.
    Columns = keyColumns(ConstraintName);
}

void GetUniqueKeyColumns(const QString& ConstraintName, QString& Columns)
{
    Columns = keyColumns(ConstraintName);
}

void GetForeignKeyClause(const QString& ConstraintName, QString& Clause)
{
    QString rOwner, rName, rule, columns;
    for (const TTableConstraintInfo& c : ConstraintList) {
        if (c.ConstraintName != ConstraintName) continue;
        // The reference and the rule repeat on the entries of the key, so the first column's entry
        // supplies them.
        if (c.Position == 1) {
            rOwner = c.ROwner;
            rName = c.RConstraintName;
            rule = c.DeleteRule;
        }
        columns += QuoteObjectName(c.ColumnName) + QStringLiteral(", ");
    }
    // Drops the last separator: "A, B, " becomes "A, B". Chopping an empty text does nothing.
    columns.chop(2);
    MakeForeignKeyClause(rOwner, rName, rule, columns, Clause);
}

void MakeForeignKeyClause(const QString& ROwner, const QString& RConstraintName, const QString& DeleteRule,
                          const QString& Columns, QString& Clause)
{
    // Columns arrives already quoted and joined. Columns "A, B", referenced text "S.T(X, Y)" and
    // rule CASCADE give "FOREIGN KEY (A, B) REFERENCES S.T(X, Y) ON DELETE CASCADE".
    QString referenced;
    GetReferencedKeyText(ROwner, RConstraintName, referenced);
    // Both values go in through one arg call, so a "%2" inside a column name is not taken for a
    // placeholder.
    Clause = QStringLiteral("FOREIGN KEY (%1) REFERENCES %2").arg(Columns, referenced);
    // An empty rule would leave a bare "ON DELETE": only a named rule other than the
    // default is written.
    if (DeleteRule != QLatin1String("NO ACTION") && !DeleteRule.isEmpty())
        Clause += QStringLiteral(" ON DELETE ") + DeleteRule;
}

void GetReferencedKeyText(const QString& Owner, const QString& ConstraintName, QString& Text)
{
    Text.clear();
    QString table, columns;
    if (!readReferencedKey(Owner, ConstraintName, table, columns, &QuoteObjectName)) return;
    Text = table + u'(' + columns + u')';
}

void GetPrimaryKeyName(const QString& Owner, const QString& TableName, QString& Name)
{
    // Asks the server and leaves ConstraintList alone, so it can be used for a table other than
    // the loaded one. The reader's result is ignored: to the caller an error looks like a table
    // without a primary key.
    Name.clear();
    runReader(2, QStringLiteral("主キーの取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT CONSTRAINT_NAME FROM SYS.ALL_CONSTRAINTS\r\n"
                                     "WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME AND CONSTRAINT_TYPE='P'"),
                      {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME")}, {Owner, TableName});
        q.Open();
        // No loop is needed, as a table has at most one primary key.
        Name = fieldText(q, QStringLiteral("CONSTRAINT_NAME"));
    });
}

void GetForeignKeysOfColumn(const QString& ColumnName, const QList<TForeignKeyInfo>& ForeignKeys,
                            QString& Labels)
{
    Labels.clear();
    // Both sides are upper-cased, so this match ignores case, unlike the lookups in
    // ConstraintList.
    const QString column = ColumnName.toUpper();
    // Comparing whole items keeps ID from matching ORDER_ID. With FK1 on "A, B" and FK3 on "B",
    // column b gives "FK1, FK3".
    for (const TForeignKeyInfo& fk : ForeignKeys)
        for (const QString& item : commaTextItems(fk.Columns.toUpper()))
            if (item == column) Labels += fk.Label + QStringLiteral(", ");
    Labels.chop(2);
}

void GetForeignKeyList(QList<TForeignKeyInfo>& ForeignKeys)
{
    ClearForeignKeyList(ForeignKeys);
    int counter = 0;
    QString previous;
    bool first = true;
    for (const TTableConstraintInfo& c : ConstraintList) {
        if (c.ConstraintType != QLatin1String("R")) continue;
        // Further columns of the same key are skipped. Comparing with the last name is enough
        // because the entries of a key are adjacent.
        if (!first && c.ConstraintName == previous) continue;
        first = false;
        previous = c.ConstraintName;
        // Counted before the referenced key is read: if the second of three keys cannot be read,
        // the labels are FK1 and FK3.
        ++counter;
        QString table, columns;
        if (!GetReferencedKeyColumns(c.ROwner, c.RConstraintName, table, columns)) continue;
        TForeignKeyInfo fk;
        fk.Label = QStringLiteral("FK") + QString::number(counter);
        fk.ConstraintName = c.ConstraintName;
        // Left unquoted, since GetForeignKeysOfColumn splits this text and compares the bare
        // names.
        fk.Columns = GetConstraintColumnList(c.ConstraintName);
        fk.RefTable = table;
        fk.RefColumns = columns;
        ForeignKeys.append(fk);
    }
}

bool GetReferencedKeyColumns(const QString& Owner, const QString& ConstraintName, QString& Table,
                             QString& Columns)
{
    return readReferencedKey(Owner, ConstraintName, Table, Columns, &asIs);
}

QString GetConstraintColumnList(const QString& ConstraintName)
{
    // The same join as keyColumns but with the names as stored.
    QString columns;
    for (const TTableConstraintInfo& c : ConstraintList) {
        if (c.ConstraintName != ConstraintName) continue;
        if (c.Position == 1)
            columns = c.ColumnName;
        else
            columns += QStringLiteral(", ") + c.ColumnName;
    }
    return columns;
}

bool SetTableComment(const QString& Owner, const QString& Table, const QString& Comment)
{
    // A COMMENT statement takes no bind variables, so the text goes into the statement as a
    // literal, passed through literalBody first.
    const QString sql = QStringLiteral("COMMENT ON TABLE ") + QuoteQualifiedName(Owner, Table) +
                        QStringLiteral(" IS '") + literalBody(Comment) + u'\'';
    // Leaving here on failure keeps the success entry out of the event log.
    if (!ExecuteStatements({sql}, QStringLiteral("表ｺﾒﾝﾄｾｯﾄ(COMMENT ON TABLE)"), 2)) return false;
    WriteEventLog(0, QStringLiteral("COMMENT ON TABLE"),
                  QStringLiteral("%1.%2 に表コメントをセットしました。").arg(Owner, Table));
    return true;
}

bool SetColumnComment(const QString& Owner, const QString& Table, const QString& Column,
                      const QString& Comment)
{
    // The column goes through quotedName so that the name is matched in its stored spelling.
    const QString sql = QStringLiteral("COMMENT ON COLUMN ") + QuoteQualifiedName(Owner, Table) + u'.' +
                        quotedName(Column) + QStringLiteral(" IS '") + literalBody(Comment) + u'\'';
    if (!ExecuteStatements({sql}, QStringLiteral("列ｺﾒﾝﾄｾｯﾄ(COMMENT ON COLUMN)"), 2)) return false;
    WriteEventLog(0, QStringLiteral("COMMENT ON COLUMN"),
                  QStringLiteral("%1.%2 (%3) に列コメントをセットしました。").arg(Owner, Table, Column));
    return true;
}
