// The instance, session and SQL area readers as a DBA of the embedded server.
#include "DbaFixture.h"

#include "core/InstanceReaders.h"
#include "core/Lookups.h"

using namespace zelvar::test;

// Runs the readers of sessions, statements, statistics, parameters and trace file names against
// the server, and compares most results with direct queries on the V$ views. The readers take
// different ways depending on two global version flags. serverVersion sets these flags while the
// server itself stays the same, so each way can be tried on one server. The flags are put back
// after each test.
class InstanceReadersTest : public DbaFixture {
protected:
    void TearDown() override
    {
        Server9OrLater = savedServer9_;
        Server10OrLater = savedServer10_;
        DbaFixture::TearDown();
    }
    // The server version rules the readers follow: 8, 9, 10 and later.
    void serverVersion(int major)
    {
        // Only these two flags change, so 11 takes the same way through the readers as 10.
        Server9OrLater = major >= 9;
        Server10OrLater = major >= 10;
    }

private:
    // These are read when the fixture object is built, before SetUp runs, so they hold the values
    // from before the test's own connection.
    bool savedServer9_ = Server9OrLater;
    bool savedServer10_ = Server10OrLater;
};

TEST_F(InstanceReadersTest, TheStatementJustRunIsFoundByHashAndById)
{
    // long enough for several parts, with double-byte characters near the cuts and line breaks
    const QString marker = QStringLiteral("IR_%1").arg(QDateTime::currentMSecsSinceEpoch());
    // The marker contains the current time in milliseconds, so a statement left in the SQL area by
    // an earlier run cannot match. The text mixes a bare LF with a CR LF on purpose.
    const QString text = QStringLiteral("SELECT '%1' M,\n  'ああああああああああああああああああああ' A,\r\n"
                                        "  'いいいいいいいいいいいいいいいいいいいいいいいいい' B FROM DUAL")
                             .arg(marker);
    // Running the statement is what puts it into the SQL area, where the readers look for it.
    scalar(text);
    const int sid = GetOwnSessionId();
    ASSERT_GT(sid, 0);

    for (int major : {8, 9, 10, 11}) {
        SCOPED_TRACE(major);
        serverVersion(major);
        QList<TSQLHistory> cursors;
        ASSERT_TRUE(GetSessionSqlHistory(sid, cursors));
        const TSQLHistory* found = nullptr;
        // The pointer refers into cursors, which must stay unchanged as long as found is used. If
        // several cursors match, the last one is taken.
        for (const TSQLHistory& c : cursors)
            if (c.SqlText.contains(marker)) found = &c;
        ASSERT_NE(found, nullptr);
        // The SQL ID is filled in only from version 10 on. For 8 and 9 it must be empty, and the
        // text is found by hash value and address.
        EXPECT_EQ(found->SqlId.isEmpty(), major < 10);
        // V$SQL separates date and time with a slash. The reader must have replaced it, not
        // removed it, as the length stays 19, like "2024-05-01 13:30:00".
        EXPECT_FALSE(found->FirstLoadTime.contains(QLatin1Char('/')));
        EXPECT_EQ(found->FirstLoadTime.size(), 19);
        EXPECT_EQ(found->CommandType, 3);
        EXPECT_GE(found->Executions, 1);
        // our pack hands over the RAW bytes without a length: eight bytes, lower-case hex
        EXPECT_EQ(found->Address.size(), 16);
        EXPECT_EQ(found->Address, found->Address.toLower());

        // the pack sends the lines joined by CR LF
        QString sent = text;
        // CR LF is first reduced to LF and then each LF becomes CR LF. The second step alone would
        // turn an existing CR LF into CR CR LF.
        sent.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QString joined = QStringLiteral("unchanged");
        ASSERT_TRUE(GetSqlTextByHash(found->HashValue, found->Address, joined));
        EXPECT_EQ(joined, sent);
        // the hexadecimal text matches in upper case too, as the server reads it as RAW
        ASSERT_TRUE(GetSqlTextByHash(found->HashValue, found->Address.toUpper(), joined));
        EXPECT_EQ(joined, sent);
        if (major >= 10) {
            QString byId;
            ASSERT_TRUE(GetSqlTextById(found->SqlId, byId));
            // By ID the text comes with CR and LF each turned into a blank, so every line break
            // shows as two blanks and the length stays the same.
            QString blanks = sent;
            blanks.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            EXPECT_EQ(byId, blanks);
        }
        // parts numbered from 0, at most 64 bytes, no character cut in two
        const auto parts = rows(QStringLiteral("SELECT PIECE, SQL_TEXT FROM V$SQLTEXT_WITH_NEWLINES WHERE "
                                               "HASH_VALUE = %1 ORDER BY PIECE")
                                    .arg(found->HashValue));
        // The Japanese characters take three bytes each in UTF-8. As 64 is not a multiple of
        // three, a part made only of them must end at 63 bytes.
        ASSERT_GE(parts.size(), 3);
        QString whole;
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i][0].toInt(), i);
            EXPECT_LE(parts[i][1].toUtf8().size(), 64);
            // A character cut in two would be decoded to the replacement character on both sides
            // of the cut.
            EXPECT_FALSE(parts[i][1].contains(QChar::ReplacementCharacter));
            whole += parts[i][1];
        }
        // The parts joined in order give the whole text back, so no byte is lost or repeated at a
        // cut.
        EXPECT_EQ(whole, sent);
    }

    // no such session: empty and true; an unknown address: empty text
    QList<TSQLHistory> none{TSQLHistory{}};
    // An unknown session is not an error. The list starts with one entry, so its being empty shows
    // that the reader clears it.
    ASSERT_TRUE(GetSessionSqlHistory(99999, none));
    EXPECT_TRUE(none.isEmpty());
    QString notFound = QStringLiteral("x");
    ASSERT_TRUE(GetSqlTextByHash(QStringLiteral("1"), QStringLiteral("00ff"), notFound));
    EXPECT_TRUE(notFound.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(InstanceReadersTest, RawValuesAsHexText)
{
    sqlQuietly(QStringLiteral("DROP TABLE IR_RAW PURGE"));
    sql(QStringLiteral("CREATE TABLE IR_RAW (R RAW(16), B BLOB)"));
    {
        std::unique_ptr<TOCIQuery> ins = dm->CreateQuery();
        ins->SQL.SetText(QStringLiteral("INSERT INTO IR_RAW VALUES (:R, :B)"));
        ins->ParamByName(QStringLiteral("R"))->DataType = ftVarBytes;
        // The value is thirteen bytes long, three more than the formatted text takes in, so the
        // cut after ten is put to the test.
        ins->ParamByName(QStringLiteral("R"))->SetAsBlob(QByteArray::fromHex("0400abcdef0102030405060708"));
        ins->ParamByName(QStringLiteral("B"))->SetAsBlob(QByteArray::fromHex("0102"));
        ins->ExecSQL();
    }
    std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT R, B, CHR(0) N, CAST(NULL AS RAW(4)) E FROM IR_RAW"));
    q->Open();
    QString text;
    // at most ten bytes; "0400" at the start stays, as no length comes first
    FormatRawValue(q->FieldByName(QStringLiteral("R")), text);
    EXPECT_EQ(text, QStringLiteral("0400abcdef0102030405"));
    // The BLOB holds two bytes, but its field type is not formatted. The text of the previous call
    // must still be cleared.
    FormatRawValue(q->FieldByName(QStringLiteral("B")), text);
    EXPECT_TRUE(text.isEmpty());
    FormatRawValue(q->FieldByName(QStringLiteral("N")), text);
    EXPECT_EQ(text, QStringLiteral("000000"));
    // A null RAW gives empty text, not the zeros left by the line before.
    FormatRawValue(q->FieldByName(QStringLiteral("E")), text);
    EXPECT_TRUE(text.isEmpty());
    // The query is closed before the table it reads is dropped.
    q->Close();
    sql(QStringLiteral("DROP TABLE IR_RAW PURGE"));
}

TEST_F(InstanceReadersTest, SystemStatisticsCountCallsAndRefreshByNumber)
{
    ASSERT_TRUE(GetSystemStatistics(true));
    // Only number, name and class are compared with this second query. The values go on changing
    // between the two reads.
    const auto base =
        rows(QStringLiteral("SELECT STATISTIC#, NAME, CLASS FROM V$SYSSTAT ORDER BY STATISTIC#"));
    ASSERT_EQ(SysStatList.size(), base.size());
    for (int i = 0; i < SysStatList.size(); ++i) {
        EXPECT_EQ(SysStatList[i].StatisticNo, i); // numbered from 0 without gaps
        EXPECT_EQ(base[i][0].toInt(), i);
        EXPECT_EQ(SysStatList[i].Name, base[i][1]);
        EXPECT_EQ(SysStatList[i].Class, base[i][2].toInt());
        // After a full load there is no earlier value to subtract, so the whole value counts as
        // the change.
        EXPECT_EQ(SysStatList[i].Delta, SysStatList[i].Value);
    }
    // The pointer leads into the global list, which later calls refresh, shorten and extend.
    // Statistics are therefore looked up again for every check and no pointer is kept.
    auto stat = [](const char* name) -> const TSysStatInfo* {
        for (const TSysStatInfo& s : SysStatList)
            if (s.Name == QLatin1String(name)) return &s;
        return nullptr;
    };
    ASSERT_NE(stat("execute count"), nullptr);
    ASSERT_NE(stat("logons current"), nullptr);

    // a second session comes and goes; five statements run; one commit
    {
        auto other = openSession(QStringLiteral("IR_OTHER"));
        // Passing false refreshes the list in place, and Delta becomes the change since the
        // previous call. The second session is still open here, which gives exactly one more
        // logon.
        ASSERT_TRUE(GetSystemStatistics(false));
        EXPECT_EQ(stat("logons current")->Delta, 1);
        EXPECT_GE(stat("logons cumulative")->Delta, 1);
    }
    // The check further down asks for at least five, not exactly five, because the other
    // statements run in between are counted too.
    for (int i = 0; i < 5; ++i)
        scalar(QStringLiteral("SELECT %1 FROM DUAL").arg(i));
    dm->DB->Commit();
    // a number the list has not seen is appended, not indexed past the end
    const TSysStatInfo last = SysStatList.takeLast();
    ASSERT_TRUE(GetSystemStatistics(false));
    ASSERT_EQ(SysStatList.size(), base.size());
    EXPECT_EQ(SysStatList.last().StatisticNo, last.StatisticNo);
    // The entry was taken out of the list, so it is treated as new and its change is its full
    // value.
    EXPECT_EQ(SysStatList.last().Delta, SysStatList.last().Value);
    // The other session was closed at the end of its block, between the two refreshes.
    EXPECT_EQ(stat("logons current")->Delta, -1); // a value that fell
    EXPECT_GE(stat("execute count")->Delta, 5);
    EXPECT_GE(stat("user commits")->Delta, 1);
    // The counter only grows, so a direct query made later cannot show less than the list.
    EXPECT_LE(
        stat("execute count")->Value,
        scalar(QStringLiteral("SELECT VALUE FROM V$SYSSTAT WHERE NAME = 'execute count'")).toLongLong());
}

TEST_F(InstanceReadersTest, BannersParametersAndInstance)
{
    // The reader appends to the list, so what the caller already had must stay in front.
    QStringList banners{QStringLiteral("kept")};
    ASSERT_TRUE(GetVersionBanners(banners));
    EXPECT_EQ(banners.first(), QStringLiteral("kept"));
    EXPECT_EQ(banners.size(), 1 + rows(QStringLiteral("SELECT BANNER FROM V$VERSION")).size());

    QString value = QStringLiteral("x");
    GetParameterValue(QStringLiteral("db_block_size"), value);
    EXPECT_EQ(value, QStringLiteral("8192"));
    GetParameterValue(QStringLiteral("sga_target"), value);
    EXPECT_EQ(value, scalar(QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'sga_target'")));
    // An unknown parameter clears the value of the call before, so the caller can tell it from a
    // real one only by the empty text.
    GetParameterValue(QStringLiteral("no_such_parameter"), value);
    EXPECT_TRUE(value.isEmpty());
    QString folder;
    ASSERT_TRUE(GetUserDumpDest(folder));
    EXPECT_EQ(folder, scalar(QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'user_dump_dest'")));
    QString instance;
    GetInstanceName(instance);
    EXPECT_EQ(instance, scalar(QStringLiteral("SELECT INSTANCE_NAME FROM V$INSTANCE")));
    EXPECT_FALSE(instance.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(InstanceReadersTest, TraceFileNamesAreTheEmbeddedServersOwn)
{
    // All rows of V$MYSTAT carry the caller's own session ID, so MAX merely picks it out.
    const auto own =
        rows(QStringLiteral("SELECT S.SID, S.SERIAL#, P.SPID FROM V$SESSION S, V$PROCESS P "
                            "WHERE P.ADDR = S.PADDR AND S.SID = (SELECT MAX(SID) FROM V$MYSTAT)"));
    ASSERT_EQ(own.size(), 1);
    const QString spid = own[0][2];
    // a process id of five digits or more, that a rule for other servers would read otherwise
    ASSERT_GE(spid.size(), 5);
    QString instance;
    GetInstanceName(instance);

    // The server writes <instance>_ora_<SPID>.trc whatever version it reports.
    QString name = QStringLiteral("x");
    // With instance ORCL and process ID 12345 the name is ORCL_ora_12345.trc for each version
    // setting.
    for (int major : {8, 9, 10, 11}) {
        serverVersion(major);
        GetTraceFileName(own[0][0].toInt(), own[0][1].toInt(), name);
        EXPECT_EQ(name, QStringLiteral("%1_ora_%2.trc").arg(instance, spid)) << major;
    }
    // a serial that does not match: no such session
    GetTraceFileName(own[0][0].toInt(), own[0][1].toInt() + 1, name);
    EXPECT_TRUE(name.isEmpty());
}

TEST(ResourceLimitDescriptions, NamesAreUpperCasedBeforeTheLookUp)
{
    // The last two names have no description. As the output starts as "x", they show that it is
    // overwritten with empty text and not left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"processes", "Oracleに接続しているＯＳ上のプロセス数"},
        {"SESSIONS", "Oracleに接続しているセッション数"},
        {"Dml_Locks", "DML操作が行われているロック数"},
        {"mts_max_servers", "NET8の共有サーバーの使用数"},
        {"transactions", "現在実行されているトランザクション数"},
        {"_lm_procs", ""},
        {"", ""}};
    for (const auto& [name, text] : cases) {
        QString out = QStringLiteral("x");
        ResourceLimitDescription(QString::fromUtf8(name), out);
        EXPECT_EQ(out, QString::fromUtf8(text)) << name;
    }
}
