// A table's constraints read on servers of each version, the answers drawn from the
// constraint list, FOREIGN KEY clauses, the numbered foreign keys and the comment
// statements, against the embedded server.
#include "ReadersFixture.h"

#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/SettingsOutput.h"

using namespace zelvar::test;

namespace {

// "TYPE:NAME:COLUMN:POSITION" of every item of the constraint list.
QStringList constraintItems()
{
    // ConstraintList is a global that GetTableConstraints refills, so the result describes
    // whichever table was read last. An item reads like "R:FK_KEYS_PARENT:PB:2", the last part
    // being the column's place in its key, or 0 for a check.
    QStringList items;
    for (const TTableConstraintInfo& c : ConstraintList)
        items << QStringLiteral("%1:%2:%3:%4")
                     .arg(c.ConstraintType, c.ConstraintName, c.ColumnName)
                     .arg(c.Position);
    return items;
}

// The child stands before its parent here, while the CREATE statements below run parent first,
// since the FOREIGN KEY needs an existing table to reference.
const QStringList keyTables = {QStringLiteral("T_KEYS"), QStringLiteral("T_KEY_PARENT")};
// T_KEYS mixes named and unnamed constraints on purpose. Its primary key, unique key, two-column
// foreign key and named check must be listed, and the NOT NULL and the unnamed check must not.
const QStringList keyFixture = {
    // the parent's primary key has no name: the server generates one
    QStringLiteral("CREATE TABLE T_KEY_PARENT (A NUMBER, B NUMBER, PRIMARY KEY (A, B))"),
    QStringLiteral(
        "CREATE TABLE T_KEYS (ID NUMBER PRIMARY KEY, CODE VARCHAR2(10) NOT NULL CONSTRAINT "
        "UK_KEYS_CODE UNIQUE, PA NUMBER, PB NUMBER, QTY NUMBER CONSTRAINT CK_KEYS_QTY CHECK (QTY > 0), "
        "CHECK (QTY < 1000), CONSTRAINT FK_KEYS_PARENT FOREIGN KEY (PA, PB) REFERENCES T_KEY_PARENT "
        "ON DELETE CASCADE)"),
};

} // namespace

class ConstraintsServer : public ReadersFixture {};

TEST_F(ConstraintsServer, KeysComeFirstAndUnnamedKeysStayOnEveryVersion)
{
    // Each pass logs on anew under its own name (KEYS9, KEYS10, KEYS11) and makes both tables
    // again, so no version relies on what the previous one left.
    for (const char* version : {"9", "10", "11"}) {
        reconnect(appLogon(), version, QStringLiteral("KEYS%1").arg(QLatin1String(version)));
        remake(keyTables, keyFixture);
        ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("T_KEYS"))) << version;
        // The list holds one item per key column, not per constraint: 1 for the primary key, 1 for
        // the unique key, 2 for the foreign key on PA and PB, and 1 for the named check. An ASSERT
        // is needed because the code below indexes up to 4.
        ASSERT_EQ(ConstraintList.size(), 5) << version << constraintItems().join(u' ').toStdString();
        // This reference points into the global list, so it must not be used after the next
        // GetTableConstraints call refills it.
        const TTableConstraintInfo& pk = ConstraintList[0];
        EXPECT_EQ(pk.ConstraintType, QStringLiteral("P"));
        EXPECT_EQ(pk.ColumnName, QStringLiteral("ID"));
        // The digits of a generated name differ from run to run, so only its start can be
        // compared. That is also why the comparison below begins at the second item.
        EXPECT_TRUE(pk.ConstraintName.startsWith(QLatin1String("SYS_"))) << pk.ConstraintName.toStdString();
        // the unnamed check (QTY < 1000) and the NOT NULL check have generated names
        EXPECT_EQ(constraintItems().mid(1), (QStringList{"U:UK_KEYS_CODE:CODE:1", "R:FK_KEYS_PARENT:PA:1",
                                                         "R:FK_KEYS_PARENT:PB:2", "C:CK_KEYS_QTY:QTY:0"}))
            << version;
        // Items 2 and 3 are the two columns of FK_KEYS_PARENT, so item 2 is its first column and
        // item 4 is the check.
        EXPECT_EQ(ConstraintList[2].DeleteRule, QStringLiteral("CASCADE"));
        EXPECT_EQ(ConstraintList[4].SearchCondition, QStringLiteral("QTY > 0"));
        // The answer is a code and not a truth value: a column outside the key gives 255, which is
        // nonzero and would pass a plain if.
        EXPECT_EQ(IsPrimaryKeyColumn(QStringLiteral("ID")), 1);
        EXPECT_EQ(IsPrimaryKeyColumn(QStringLiteral("CODE")), 255);
        EXPECT_EQ(GetPrimaryKeyPosition(QStringLiteral("ID")), 1);
        QString flag, condition;
        IsUniqueKeyColumn(QStringLiteral("CODE"), flag);
        EXPECT_EQ(flag, QStringLiteral("Y"));
        GetCheckCondition(QStringLiteral("QTY"), condition);
        EXPECT_EQ(condition, QStringLiteral("QTY > 0"));
        // The variable still holds "QTY > 0" from the call above, so an empty result proves that
        // the reader clears it when it finds nothing.
        GetCheckCondition(QStringLiteral("CODE"), condition); // only the NOT NULL check
        EXPECT_TRUE(condition.isEmpty());

        // the parent's unnamed composite key is kept too
        ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("T_KEY_PARENT")));
        // One item each for A and B, so the last one carries position 2.
        ASSERT_EQ(ConstraintList.size(), 2) << version;
        EXPECT_EQ(ConstraintList[1].Position, 2);
        EXPECT_TRUE(EventLogLines.isEmpty());
    }
}

TEST_F(ConstraintsServer, KeyColumnsAreQuotedByTheNamingRule)
{
    // ID can stand bare, while the other two names need quotes for a different reason each:
    // lower-case letters in one, a space in the other.
    remake({QStringLiteral("T_QUOTED")},
           {QStringLiteral("CREATE TABLE T_QUOTED (ID NUMBER, \"lower\" NUMBER, \"TWO WORDS\" NUMBER, "
                           "CONSTRAINT PK_QUOTED PRIMARY KEY (ID, \"lower\"), "
                           "CONSTRAINT UK_QUOTED UNIQUE (\"TWO WORDS\", ID))")});
    ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("T_QUOTED")));
    QString columns;
    GetPrimaryKeyColumns(QStringLiteral("PK_QUOTED"), columns);
    EXPECT_EQ(columns, QStringLiteral("ID, \"lower\""));
    // The columns follow their order in the key, not in the table: ID is the table's first column
    // but comes second here.
    GetUniqueKeyColumns(QStringLiteral("UK_QUOTED"), columns);
    EXPECT_EQ(columns, QStringLiteral("\"TWO WORDS\", ID"));
    // This variant returns the names as stored, without quotes, so its text cannot go into a
    // statement when a name like TWO WORDS is in it.
    EXPECT_EQ(GetConstraintColumnList(QStringLiteral("UK_QUOTED")), QStringLiteral("TWO WORDS, ID"));
    QString name;
    // The name is asked of the server and not taken from ConstraintList, which is why owner and
    // table are passed. The lost connection test below sees this call log an error of its own.
    GetPrimaryKeyName(owner(), QStringLiteral("T_QUOTED"), name);
    EXPECT_EQ(name, QStringLiteral("PK_QUOTED"));
    GetPrimaryKeyName(owner(), QStringLiteral("NO_SUCH_TABLE"), name);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(ConstraintsServer, ForeignKeyClausesNameTheReferencedTable)
{
    // The option is global to the program, so the test fixes it at 0 for the expected texts and
    // puts the old value back at the end. Even at 0 the clause names the parent's schema.
    const int savedSchema = OptOutputSchema;
    OptOutputSchema = 0;
    ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("ORDER_ITEMS")));
    QString clause;
    GetForeignKeyClause(QStringLiteral("FK_ITEMS_ORDER"), clause);
    EXPECT_EQ(clause,
              QStringLiteral("FOREIGN KEY (ORDER_ID) REFERENCES %1.\"ORDERS\"(ORDER_ID) ON DELETE CASCADE")
                  .arg(owner()));
    GetForeignKeyClause(QStringLiteral("FK_ITEMS_PRODUCT"), clause); // NO ACTION: no ON DELETE
    EXPECT_EQ(clause,
              QStringLiteral("FOREIGN KEY (PRODUCT_ID) REFERENCES %1.\"PRODUCTS\"(PRODUCT_ID)").arg(owner()));

    // a parent in another schema
    auto dba = openSession(QStringLiteral("<LOCAL>"));
    // The drop fails when no earlier run has left the table, and that error is ignored. CASCADE
    // CONSTRAINTS lets it succeed while an old T_REMOTE_CHILD still references the parent, as the
    // child is dropped only afterwards.
    for (const char* s : {"DROP TABLE SYSTEM.FK_REMOTE_PARENT CASCADE CONSTRAINTS PURGE"})
        try {
            dba->ExecSQL(QString::fromLatin1(s));
        } catch (const EDatabaseError&) {
        }
    tryExec(QStringLiteral("DROP TABLE T_REMOTE_CHILD PURGE"));
    dba->ExecSQL(
        QStringLiteral("CREATE TABLE SYSTEM.FK_REMOTE_PARENT (K NUMBER CONSTRAINT PK_REMOTE PRIMARY KEY)"));
    // Oracle refuses a foreign key to another schema's table unless the child's owner holds
    // REFERENCES on it, so this must come before the child is created.
    dba->ExecSQL(QStringLiteral("GRANT REFERENCES ON SYSTEM.FK_REMOTE_PARENT TO ") + owner());
    // No parent column is written here, yet the clause below must name (K). It has to come from
    // the parent's primary key.
    sql(QStringLiteral("CREATE TABLE T_REMOTE_CHILD (K NUMBER CONSTRAINT FK_REMOTE REFERENCES "
                       "SYSTEM.FK_REMOTE_PARENT ON DELETE SET NULL)"));
    ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("T_REMOTE_CHILD")));
    GetForeignKeyClause(QStringLiteral("FK_REMOTE"), clause);
    EXPECT_EQ(clause,
              QStringLiteral("FOREIGN KEY (K) REFERENCES SYSTEM.\"FK_REMOTE_PARENT\"(K) ON DELETE SET NULL"));
    OptOutputSchema = savedSchema;
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ConstraintsServer, ForeignKeysAreNumberedInListOrder)
{
    // Both foreign keys leave out the parent columns, so the "A, B" and "C" expected below can
    // only come from the parents' primary keys.
    remake(
        {QStringLiteral("T_FK_CHILD"), QStringLiteral("T_FK_P1"), QStringLiteral("T_FK_P2")},
        {QStringLiteral("CREATE TABLE T_FK_P1 (A NUMBER, B NUMBER, CONSTRAINT PK_FK_P1 PRIMARY KEY (A, B))"),
         QStringLiteral("CREATE TABLE T_FK_P2 (C NUMBER CONSTRAINT PK_FK_P2 PRIMARY KEY)"),
         QStringLiteral("CREATE TABLE T_FK_CHILD (X NUMBER, Y NUMBER, Z NUMBER, "
                        "CONSTRAINT A_FK FOREIGN KEY (X, Y) REFERENCES T_FK_P1, "
                        "CONSTRAINT B_FK FOREIGN KEY (Z) REFERENCES T_FK_P2)")});
    ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("T_FK_CHILD")));
    QList<TForeignKeyInfo> keys;
    // Three column items, X and Y of A_FK and Z of B_FK, fold into two entries. The labels number
    // the constraints, not the columns, so B_FK is FK2 although it is the third item.
    GetForeignKeyList(keys);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].Label, QStringLiteral("FK1"));
    EXPECT_EQ(keys[0].ConstraintName, QStringLiteral("A_FK"));
    EXPECT_EQ(keys[0].Columns, QStringLiteral("X, Y"));
    // The expected text is built with the same helper, so the check holds however that helper
    // qualifies the name.
    EXPECT_EQ(keys[0].RefTable, QualifyObjectName(owner(), QStringLiteral("T_FK_P1")));
    EXPECT_EQ(keys[0].RefColumns, QStringLiteral("A, B"));
    EXPECT_EQ(keys[1].Label, QStringLiteral("FK2"));
    EXPECT_EQ(keys[1].RefColumns, QStringLiteral("C"));
    QString labels;
    // The column is found whatever its case, and in any place of a composite key: y matches Y, the
    // second column of FK1.
    GetForeignKeysOfColumn(QStringLiteral("y"), keys, labels);
    EXPECT_EQ(labels, QStringLiteral("FK1"));
}

TEST_F(ConstraintsServer, CommentsAreSetOnTheObjectAsStored)
{
    // The quotes keep the name in lower case. Without them Oracle would fold it to EMP, and the
    // demo table of that name would be meant.
    remake({QStringLiteral("\"emp\"")}, {QStringLiteral("CREATE TABLE \"emp\" (\"ename\" VARCHAR2(10))")});
    // The apostrophe would end the SQL literal early unless the setter doubles it, and the other
    // characters must pass through unchanged. Reading back exactly this text proves both.
    const QString typed = QStringLiteral("社員's \"table\"");
    ASSERT_TRUE(SetTableComment(owner(), QStringLiteral("emp"), typed));
    ASSERT_TRUE(
        SetColumnComment(owner(), QStringLiteral("emp"), QStringLiteral("ename"), QStringLiteral("it's")));
    QString comment;
    GetTableComment(owner(), QStringLiteral("emp"), comment);
    EXPECT_EQ(comment, typed);
    GetTableComment(owner(), QStringLiteral("EMP"), comment);
    EXPECT_EQ(comment, QStringLiteral("社員")); // EMP is untouched
    // GetTableComment above returns the text as typed, but this reader has already doubled the
    // apostrophe, so a caller must not double it again.
    GetColumnComment(owner(), QStringLiteral("emp"), QStringLiteral("ename"), comment);
    EXPECT_EQ(comment, QStringLiteral("it''s")); // the literal form
    // One event for each successful call, newest first: the column comment is at the front and the
    // table comment at index 1. Fields are split by tabs, with the kind at 1 (0 here, for
    // success), the tag at 2 and the message at 4.
    ASSERT_EQ(EventLogLines.size(), 2);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("0"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMENT ON COLUMN"));
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("%1.emp (ename) に列コメントをセットしました。").arg(owner()));
    EXPECT_EQ(EventLogLines[1].split(u'\t').value(4),
              QStringLiteral("%1.emp に表コメントをセットしました。").arg(owner()));

    // an empty comment removes it
    ASSERT_TRUE(SetTableComment(owner(), QStringLiteral("emp"), QString()));
    GetTableComment(owner(), QStringLiteral("emp"), comment);
    EXPECT_TRUE(comment.isEmpty());

    // a missing table: one box, one kind-2 event, false
    EventLogLines.clear();
    EXPECT_FALSE(SetTableComment(owner(), QStringLiteral("NO_SUCH_TABLE"), QStringLiteral("x")));
    // The recorder has not been cleared in this test, so a count of 1 also shows that the
    // successful calls brought up no box.
    EXPECT_EQ(messages.shown.size(), 1);
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("表ｺﾒﾝﾄｾｯﾄ(COMMENT ON TABLE)"));
    remake({QStringLiteral("\"emp\"")}, {}); // other tests read the schema's tables by name
}

TEST_F(ConstraintsServer, LostConnectionKeepsTheListAndLogsEachTag)
{
    ASSERT_TRUE(GetTableConstraints(owner(), QStringLiteral("EMP")));
    // The size is kept to show that a failed read leaves the list alone. It must be above zero, or
    // the comparison below would prove nothing.
    const qsizetype read = ConstraintList.size();
    ASSERT_GT(read, 0);
    killOwnSession();

    EXPECT_FALSE(GetTableConstraints(owner(), QStringLiteral("DEPT")));
    EXPECT_EQ(ConstraintList.size(), read);
    // The starting text makes the check meaningful: the reader must empty its result when the
    // query fails, not leave the old value in it.
    QString text = QStringLiteral("stale"), table, columns;
    GetReferencedKeyText(owner(), QStringLiteral("PK_DEPT"), text);
    EXPECT_TRUE(text.isEmpty());
    GetPrimaryKeyName(owner(), QStringLiteral("EMP"), text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(GetReferencedKeyColumns(owner(), QStringLiteral("PK_DEPT"), table, columns));
    // One entry is put in beforehand to show that the list is emptied on failure. The call works
    // from EMP's constraints, which are still in ConstraintList, but needs the server for the
    // referenced table.
    QList<TForeignKeyInfo> keys{TForeignKeyInfo{}};
    GetForeignKeyList(keys); // EMP's one foreign key cannot be followed
    EXPECT_TRUE(keys.isEmpty());
    // The tags are newest first, so they read backwards through the calls above: the key list, the
    // referenced columns, the primary key name, the referenced key text and, last, the constraint
    // read. Each of the five failures logs exactly once.
    EXPECT_EQ(eventTags(),
              (QStringList{QStringLiteral("外部ｷｰ取得(SELECT)"), QStringLiteral("外部ｷｰ取得(SELECT)"),
                           QStringLiteral("主キーの取得(SELECT)"), QStringLiteral("外部ｷｰ取得(SELECT)"),
                           QStringLiteral("表制約取得(SELECT)")}));
    for (const QString& line : EventLogLines) {
        EXPECT_EQ(line.split(u'\t').value(1), QStringLiteral("2"));
        // the first call after the kill answers ORA-00028, every later one ORA-01012
        EXPECT_TRUE(line.contains(QLatin1String("ORA-00028")) || line.contains(QLatin1String("ORA-01012")))
            << line.toStdString();
    }
    // These readers report a failure through the log alone, unlike the comment setters, which also
    // show a box.
    EXPECT_TRUE(messages.shown.isEmpty());
}
