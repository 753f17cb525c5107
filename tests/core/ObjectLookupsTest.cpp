// The data module's small lookups against the demo schema and small fixtures: object
// and synonym checks, indexes and their columns, database links, NLS parameters, block
// size and command names, and each lookup's failure.
#include "ReadersFixture.h"

#include "core/CompletionLists.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"

#include <QDirIterator>

using namespace zelvar::test;

// Calls the lookups one after another on the main connection and checks the values they return,
// the lists passed to them, or the program-wide lists for indexes and NLS parameters. The return
// value alone often can't tell "not found" from "failed", so the event log is checked beside it:
// it must stay empty in the first case and hold the lookup's tag in the second. Later tests repeat
// the calls without a connection and on three server versions.
class ObjectLookupsServer : public ReadersFixture {};

TEST_F(ObjectLookupsServer, ObjectsAndSynonyms)
{
    EXPECT_TRUE(ObjectExists(otTable, owner(), QStringLiteral("EMP")));
    // The kind must match as well as the name: a view of this name exists, but it is no table.
    EXPECT_FALSE(ObjectExists(otTable, owner(), QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_TRUE(ObjectExists(otView, owner(), QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_FALSE(ObjectExists(otCluster, owner(), QStringLiteral("EMP")));
    EXPECT_TRUE(EventLogLines.isEmpty());
    EXPECT_FALSE(ObjectExists(otSequence, owner(), QStringLiteral("ORDER_SEQ"))); // not supported: fails
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("オブジェクト有無検査")});
    // Removes the event just provoked, so that the empty log expected at the end covers the calls
    // from here on.
    EventLogLines.clear();

    tryExec(QStringLiteral("DROP SYNONYM SYN_OK"));
    tryExec(QStringLiteral("DROP SYNONYM SYN_BROKEN"));
    sql(QStringLiteral("CREATE SYNONYM SYN_OK FOR EMP"));
    sql(QStringLiteral("CREATE SYNONYM SYN_BROKEN FOR NO_SUCH_TABLE"));
    EXPECT_TRUE(IsSynonymValid(owner(), QStringLiteral("SYN_OK")));
    EXPECT_FALSE(IsSynonymValid(owner(), QStringLiteral("SYN_BROKEN")));
    // EMP exists but is a table, so it is no valid synonym either.
    EXPECT_FALSE(IsSynonymValid(owner(), QStringLiteral("EMP")));

    // The four texts are read and written: a synonym's name and owner go in and those of its
    // target come out. The stale type must be replaced.
    QString name = QStringLiteral("SYN_OK"), objOwner = owner(), link, type = QStringLiteral("stale");
    ResolveColumnSource(otSynonym, name, objOwner, link, type);
    EXPECT_EQ(name, QStringLiteral("EMP"));
    EXPECT_EQ(type, QStringLiteral("TABLE"));
    name = QStringLiteral("ALL_TABLES");
    // A dictionary view is given without an owner, and the call fills in SYS.
    objOwner.clear();
    ResolveColumnSource(otDictionary, name, objOwner, link, type);
    EXPECT_EQ(objOwner, QStringLiteral("SYS"));
    EXPECT_EQ(type, QStringLiteral("VIEW"));
    ResolveColumnSource(otView, name, objOwner, link, type);
    EXPECT_EQ(type, QStringLiteral("VIEW"));
    // An index is no source of columns, so the type must be emptied and not keep VIEW from the
    // call before.
    ResolveColumnSource(otIndex, name, objOwner, link, type);
    EXPECT_TRUE(type.isEmpty());

    QStringList lines{QStringLiteral("old")};
    // The owner is passed in lower case on purpose; the view is still found.
    GetViewText(owner().toLower(), QStringLiteral("V_ORDER_TOTALS"), lines);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("SELECT O.ORDER_ID"))) << lines.first().toStdString();
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ObjectLookupsServer, ObjectNamesForPickLists)
{
    QStringList names{QStringLiteral("old")};
    GetObjectNames(QString(), QStringLiteral("TABLE"), names);
    EXPECT_TRUE(names.isEmpty()); // OWNER = '%' matches no owner
    // The & joins two kinds in one request. ORDER_SEQ is a sequence and must stay out.
    GetObjectNames(owner(), QStringLiteral("TABLE&VIEW"), names);
    EXPECT_TRUE(names.contains(QStringLiteral("EMP")));
    EXPECT_TRUE(names.contains(QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_FALSE(names.contains(QStringLiteral("ORDER_SEQ")));
    // Sorting a copy and comparing it proves the order without fixing the full list, which may
    // grow with the schema.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    tryExec(QStringLiteral("DROP PROCEDURE PROC_PICK"));
    sql(QStringLiteral("CREATE PROCEDURE PROC_PICK AS BEGIN NULL; END;"));
    // The kind may also be a pattern: PROC% matches PROCEDURE but not TABLE.
    GetObjectNames(owner(), QStringLiteral("PROC%"), names);
    EXPECT_TRUE(names.contains(QStringLiteral("PROC_PICK")));
    EXPECT_FALSE(names.contains(QStringLiteral("EMP")));
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ObjectLookupsServer, TableIndexesLeaveOutUniqueAndKeyNamedOnes)
{
    // The result goes into the program-wide TableIndexList and replaces the list of the previous
    // table.
    GetTableIndexes(owner(), QStringLiteral("EMP"));
    ASSERT_EQ(TableIndexList.size(), 1);
    EXPECT_EQ(TableIndexList[0].IndexName, QStringLiteral("IX_EMP_DEPTNO"));
    EXPECT_EQ(TableIndexList[0].Uniqueness, 0);
    EXPECT_EQ(TableIndexList[0].IndexType, QStringLiteral("NORMAL"));
    EXPECT_EQ(TableIndexList[0].Status, QStringLiteral("VALID"));

    // a primary key enforced by a non-unique index of its own name
    remake({QStringLiteral("T_IDX")},
           {QStringLiteral("CREATE TABLE T_IDX (ID NUMBER, A NUMBER, B VARCHAR2(10))"),
            QStringLiteral("CREATE INDEX PK_T_IDX ON T_IDX (ID)"),
            QStringLiteral("ALTER TABLE T_IDX ADD CONSTRAINT PK_T_IDX PRIMARY KEY (ID)"),
            QStringLiteral("CREATE INDEX IX_T_IDX_AB ON T_IDX (A, B)"),
            QStringLiteral("CREATE INDEX IX_T_IDX_FN ON T_IDX (A, UPPER(B), A + 1)")});
    GetTableIndexes(owner(), QStringLiteral("T_IDX"));
    QStringList names;
    for (const TIndexInfo& i : TableIndexList)
        names << i.IndexName;
    // Sorted here because the test makes no claim about the order in which the lookup lists them.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("IX_T_IDX_AB"), QStringLiteral("IX_T_IDX_FN")}));

    EXPECT_EQ(GetIndexColumnList(owner(), QStringLiteral("IX_T_IDX_AB")), QStringLiteral("A, B"));
    // each position of a function-based index shows its own expression
    EXPECT_EQ(GetIndexColumnList(owner(), QStringLiteral("IX_T_IDX_FN")),
              QStringLiteral("A, UPPER(B), A + 1"));
    EXPECT_EQ(GetIndexColumnList(owner(), QStringLiteral("IX_CUSTOMERS_KANA")),
              QStringLiteral("UPPER(KANA)"));
    EXPECT_EQ(GetIndexColumnList(owner(), QStringLiteral("IX_ORDERS_CUSTOMER")),
              QStringLiteral("CUSTOMER_ID, ORDER_DATE"));
    QString expression;
    GetIndexExpression(owner(), QStringLiteral("IX_T_IDX_FN"), expression);
    // Of the three positions A, UPPER(B) and A + 1, this lookup gives the first that is an
    // expression, not the whole list.
    EXPECT_EQ(expression, QStringLiteral("UPPER(B)"));
    EXPECT_TRUE(EventLogLines.isEmpty());

    QList<TTableDefInfo> columns(2);
    columns[0].DataType = QStringLiteral("NUMBER");
    columns[1].DataType = QStringLiteral("NCLOB");
    // NCLOB alone does not count as a LOB column here, while CLOB does.
    EXPECT_FALSE(HasLobColumn(columns));
    columns[1].DataType = QStringLiteral("CLOB");
    EXPECT_TRUE(HasLobColumn(columns));
}

TEST_F(ObjectLookupsServer, DatabaseLinksShowNoPassword)
{
    reconnect(dbaLogon());
    // Failures are accepted, because on a first run none of these links exists. A leftover would
    // make the CREATE statements below fail.
    for (const char* drop : {"DROP DATABASE LINK ZELVAR.LINK_A", "DROP DATABASE LINK LINK_B",
                             "DROP PUBLIC DATABASE LINK LINK_PUB"})
        tryExec(QString::fromLatin1(drop));
    sql(QStringLiteral(
        "CREATE DATABASE LINK LINK_B CONNECT TO SCOTT IDENTIFIED BY Tiger99Secret USING 'orcl'"));
    sql(QStringLiteral("CREATE PUBLIC DATABASE LINK LINK_PUB USING 'remote.example:1521/svc'"));
    // A private link can be created only in one's own schema, so the application user needs a
    // session of its own.
    auto app = openSession(QStringLiteral("<LOCAL>"), appLogon());
    try {
        app->ExecSQL(QStringLiteral("DROP DATABASE LINK ZELVAR.LINK_A"));
    } catch (const EDatabaseError&) {
    }
    // The dot belongs to the link's name: Oracle takes no schema in front of a link, so
    // ZELVAR.LINK_A is the full name stored for the current user.
    app->ExecSQL(QStringLiteral(
        "CREATE DATABASE LINK ZELVAR.LINK_A CONNECT TO HR IDENTIFIED BY \"Hr Pass\" USING 'hr'"));
    // The application logon has no right to create public links.
    EXPECT_THROW(app->ExecSQL(QStringLiteral("CREATE PUBLIC DATABASE LINK LINK_X USING 'x'")),
                 EDatabaseError);
    // Refused because the user already has a link of this name.
    EXPECT_THROW(app->ExecSQL(QStringLiteral("CREATE DATABASE LINK ZELVAR.LINK_A USING 'x'")),
                 EDatabaseError);

    // Starts with one empty entry, so a lookup that appended would return three and not two.
    QList<TDBLinkInfo> links{TDBLinkInfo{}};
    // Gives the user's own links and the public ones. LINK_B belongs to the DBA and must not
    // appear.
    GetDbLinks(QStringLiteral("ZELVAR"), links);
    ASSERT_EQ(links.size(), 2); // by link name
    EXPECT_EQ(links[0].Owner, QStringLiteral("PUBLIC"));
    EXPECT_EQ(links[0].DbLink, QStringLiteral("LINK_PUB"));
    EXPECT_EQ(links[0].Host, QStringLiteral("remote.example:1521/svc"));
    // LINK_PUB was created without CONNECT TO, so it has no user.
    EXPECT_TRUE(links[0].LinkUser.isEmpty());
    EXPECT_EQ(links[1].Owner, QStringLiteral("ZELVAR"));
    EXPECT_EQ(links[1].DbLink, QStringLiteral("ZELVAR.LINK_A"));
    EXPECT_EQ(links[1].Host, QStringLiteral("hr"));
    EXPECT_EQ(links[1].LinkUser, QStringLiteral("HR"));
    EXPECT_FALSE(links[1].Created.isEmpty());
    // The password field holds a fixed placeholder, even for the public link, which has no
    // password at all.
    for (const TDBLinkInfo& l : links)
        EXPECT_EQ(l.LinkPassword, QStringLiteral("<pwd>"));
    GetDbLinks(dbaLogon().user, links);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].DbLink, QStringLiteral("LINK_B"));
    EXPECT_EQ(links[0].LinkUser, QStringLiteral("SCOTT"));
    EXPECT_TRUE(EventLogLines.isEmpty());

    // the password is kept nowhere: not in a view, not in the database files
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT * FROM USER_DB_LINKS"));
    q->Open();
    for (; !q->Eof(); q->Next())
        for (int i = 0; i < q->FieldCount(); ++i)
            EXPECT_FALSE(q->Fields(i)->AsString().contains(QLatin1String("Tiger99Secret")));
    q->Close();
    // V$SQLAREA keeps the text of statements that were run, including the CREATE above, so the
    // password would show here if the text were stored as typed.
    q->SQL.SetText(QStringLiteral("SELECT SQL_TEXT FROM V$SQLAREA"));
    q->Open();
    for (; !q->Eof(); q->Next())
        EXPECT_FALSE(q->Fields(0)->AsString().contains(QLatin1String("Tiger99Secret")));
    // The environment variable names the server's data directory, and the search goes through its
    // subdirectories too.
    QDirIterator files(QString::fromLocal8Bit(qgetenv("ZELVAR_SERVER_DATA")), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        // A file that can't be opened ends the test, since skipping it would leave the search
        // incomplete.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains("Tiger99Secret")) << f.fileName().toStdString();
        EXPECT_FALSE(bytes.contains("Hr Pass")) << f.fileName().toStdString();
    }

    sql(QStringLiteral("DROP DATABASE LINK LINK_B"));
    EXPECT_THROW(sql(QStringLiteral("DROP DATABASE LINK LINK_B")), EDatabaseError);
    GetDbLinks(dbaLogon().user, links);
    // With LINK_B gone, the DBA still sees the public link.
    EXPECT_EQ(links.size(), 1);
}

TEST_F(ObjectLookupsServer, NlsBlockSizeAndCommandNames)
{
    // GetNlsParameters adds to the program-wide list, so it has to be emptied before a fresh
    // count.
    ClearNlsParaList();
    GetNlsParameters(0);
    const qsizetype session = NlsParameterList.size();
    ASSERT_GT(session, 5);
    GetNlsParameters(2);
    // The second call must lengthen the list. Had it replaced the session entries, the split by
    // Kind below would find no session names.
    ASSERT_GT(NlsParameterList.size(), session);
    QStringList sessionNames, databaseNames;
    for (const TNlsParaInfo& p : NlsParameterList)
        (p.Kind == 0 ? sessionNames : databaseNames) << p.Parameter;
    EXPECT_TRUE(sessionNames.contains(QStringLiteral("NLS_DATE_FORMAT")));
    EXPECT_TRUE(sessionNames.contains(QStringLiteral("NLS_TIMESTAMP_FORMAT")));
    EXPECT_TRUE(databaseNames.contains(QStringLiteral("NLS_CHARACTERSET")));
    QStringList sorted = sessionNames;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sessionNames, sorted);
    // Only checked to run without an event; its entries are not looked at.
    GetNlsParameters(1);
    EXPECT_TRUE(EventLogLines.isEmpty());

    QString name = QStringLiteral("stale");
    EXPECT_EQ(GetTablespaceBlockSize(QStringLiteral("USERS")), 0); // no DBA
    // The name is emptied before the query, so a failure returns an empty text and not the stale
    // one.
    GetSqlCommandName(3, name);
    EXPECT_TRUE(name.isEmpty());
    // Newest first, so the command lookup, called last, stands before the block size.
    EXPECT_EQ(eventTags(), (QStringList{QStringLiteral("SQLｺﾏﾝﾄﾞ取得(SELECT)"),
                                        QStringLiteral("表領域のﾌﾞﾛｯｸ･ｻｲｽﾞ取得(SELECT)")}));
    // The same two lookups succeed as the DBA, which shows that the failures above came from
    // missing rights.
    reconnect(dbaLogon());
    GetSqlCommandName(3, name);
    EXPECT_EQ(name, QStringLiteral("SELECT"));
    GetSqlCommandName(85, name);
    EXPECT_EQ(name, QStringLiteral("TRUNCATE TABLE"));
    GetSqlCommandName(32, name);
    EXPECT_EQ(name, QStringLiteral("CREATE DATABASE LINK"));
    GetSqlCommandName(0, name);
    // An unknown command number gives an empty name and no event, unlike the failure above.
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(GetTablespaceBlockSize(QStringLiteral("USERS")), 8192);
    // A tablespace that isn't there gives 0, the same value as a failed query; only the event log
    // tells the two apart.
    EXPECT_EQ(GetTablespaceBlockSize(QStringLiteral("NO_SUCH")), 0);
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ObjectLookupsServer, EachLookupLogsItsTagOnALostConnection)
{
    // Fills the list while the connection still works, so there is something that a failed read
    // could wrongly clear.
    GetTableIndexes(owner(), QStringLiteral("EMP"));
    ASSERT_FALSE(TableIndexList.isEmpty());
    QList<TDBLinkInfo> links{TDBLinkInfo{}};
    QStringList names{QStringLiteral("kept")};
    QString text = QStringLiteral("kept");
    dm->DB->Close();
    // This list grows with each call, so it is emptied here and must still be empty at the end.
    NlsParameterList.clear();

    struct Case {
        const char* tag;
        std::function<void()> call;
    } cases[] = {
        {"オブジェクト有無検査",
         [&] { EXPECT_FALSE(ObjectExists(otTable, owner(), QStringLiteral("EMP"))); }},
        {"ｼﾉﾆﾑの検索(SELECT)", [&] { EXPECT_FALSE(IsSynonymValid(owner(), QStringLiteral("S"))); }},
        {"問合せテキスト取得(SELECT)", [&] { GetViewText(owner(), QStringLiteral("V"), names); }},
        {"Table,View一覧取得(SELECT)", [&] { GetObjectNames(owner(), QStringLiteral("TABLE"), names); }},
        {"索引取得(SELECT)", [&] { GetTableIndexes(owner(), QStringLiteral("EMP")); }},
        {"索引内容取得(SELECT)",
         [&] { EXPECT_TRUE(GetIndexColumnList(owner(), QStringLiteral("I")).isEmpty()); }},
        {"ﾌｧﾝｸｼｮﾝ索引定義情報取得(SELECT)", [&] { GetIndexExpression(owner(), QStringLiteral("I"), text); }},
        {"DBﾘﾝｸ一覧取得(SELECT)", [&] { GetDbLinks(owner(), links); }},
        {"NLSﾊﾟﾗﾒｰﾀ取得(SELECT)", [&] { GetNlsParameters(0); }},
        {"表領域のﾌﾞﾛｯｸ･ｻｲｽﾞ取得(SELECT)",
         [&] { EXPECT_EQ(GetTablespaceBlockSize(QStringLiteral("USERS")), 0); }},
        {"SQLｺﾏﾝﾄﾞ取得(SELECT)", [&] { GetSqlCommandName(3, text); }},
    };
    for (const Case& c : cases) {
        EventLogLines.clear();
        c.call();
        const QString tag = QString::fromUtf8(c.tag);
        // the index column list asks first whether the index is function-based
        const QStringList expected = tag == QStringLiteral("索引内容取得(SELECT)")
                                         ? QStringList{tag, QStringLiteral("ﾌｧﾝｸｼｮﾝ索引ﾁｪｯｸ(SELECT)")}
                                     : tag == QStringLiteral("索引取得(SELECT)")
                                         ? QStringList{tag, QStringLiteral("主キーの取得(SELECT)")}
                                         : QStringList{tag};
        EXPECT_EQ(eventTags(), expected) << c.tag;
        EXPECT_EQ(newestEvent().value(1), QStringLiteral("2")) << c.tag;
    }
    // what was read before stays
    EXPECT_FALSE(TableIndexList.isEmpty());
    // The entry put in at the start is still there, since a failed read leaves the caller's list
    // alone.
    EXPECT_EQ(links.size(), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(text.isEmpty()); // the command name is emptied first
    EXPECT_TRUE(NlsParameterList.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ObjectLookupsServer, EveryStatementRunsOnEachVersion)
{
    // The lookups may use other statements for other server versions, so they are run once for
    // each. The last argument gives each connection a name of its own, such as LOOK9.
    for (const char* version : {"9", "10", "11"}) {
        reconnect(dbaLogon(), version, QStringLiteral("LOOK%1").arg(QLatin1String(version)));
        // The session is the DBA's but the objects are the application user's, so the owner is
        // passed in capitals, as the dictionary stores it.
        const QString app = appLogon().user.toUpper();
        QStringList lines, names;
        QString text;
        QList<TDBLinkInfo> links;
        QList<TComplementItem> items;
        EXPECT_TRUE(ObjectExists(otTable, app, QStringLiteral("EMP")));
        EXPECT_FALSE(IsSynonymValid(app, QStringLiteral("EMP")));
        GetViewText(app, QStringLiteral("V_ORDER_TOTALS"), lines);
        GetObjectNames(app, QStringLiteral("TABLE&VIEW"), names);
        GetTableIndexes(app, QStringLiteral("EMP"));
        EXPECT_EQ(GetIndexColumnList(app, QStringLiteral("IX_CUSTOMERS_KANA")),
                  QStringLiteral("UPPER(KANA)"));
        GetDbLinks(app, links);
        ClearNlsParaList();
        // Covers all three kinds of NLS query; what they return is checked in the NLS test above.
        for (int kind : {0, 1, 2})
            GetNlsParameters(kind);
        EXPECT_EQ(GetTablespaceBlockSize(QStringLiteral("USERS")), 8192);
        GetSqlCommandName(2, text);
        EXPECT_EQ(text, QStringLiteral("INSERT"));
        GetCompletionObjects(app, items);
        EXPECT_TRUE(GetCompletionColumns(app, QStringLiteral("EMP"), items));
        // Some calls above have no result checked, so the empty log is what proves that their
        // statements ran on this version.
        EXPECT_TRUE(EventLogLines.isEmpty()) << version << " " << EventLogLines.join(u'\n').toStdString();
    }
}
