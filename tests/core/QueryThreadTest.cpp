/*
 * Runs TQueryThread against a server session and checks what its ten numbered steps collect. The
 * fixture sets the completion switches, the reserved words and the function file; a test may
 * change them before it calls load(), which starts the thread, runs the event loop until the end
 * handler has been called, copies the results and installs them. Tests then look at the copy and
 * at globals such as FunctionNameList, which show what installing replaced and what it left alone.
 */
#include "SessionFixture.h"

#include "core/QueryThread.h"
#include "core/RecordLists.h"
#include "core/SettingsEditor.h"
#include "oci/OCIDatabase.h"
#include "oci/PackFixture.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <array>
#include <atomic>
#include <thread>

using namespace zelvar::test;

namespace {

class QueryThreadTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The order here must match the indexes in TearDown, which puts the values back by
        // position.
        saved_ = {OptCompComma,    OptCompCtrlSpace, OptCompCtrlT,  OptCompKeyword,
                  OptCompFunction, OptCompDic,       OptCompSynonym};
        savedTypes_ = OptCompObjectStr;
        savedWords_ = ReservedWords;
        setSwitches(true);
        // One character for each object type, '1' meaning loaded; the first stands for tables.
        OptCompObjectStr = QStringLiteral("11111111111111");
        OptCompColumnSort = 1;
        // Two known words let a test check the keyword items exactly.
        ReservedWords = {QStringLiteral("SELECT"), QStringLiteral("FROM")};
        // Fields are separated by '#': name, syntax, description. The lines cover a comment, an
        // empty line, a full entry, one without description and a bare name.
        writeFunctionFile(";comment line\r\n"
                          "\r\n"
                          "NVL#NVL(expr1, expr2)#NULL replacement\r\n"
                          "DECODE#DECODE(expr, search, result)\r\n"
                          "SYSDATE\r\n");
    }
    void TearDown() override
    {
        OptCompComma = saved_[0];
        OptCompCtrlSpace = saved_[1];
        OptCompCtrlT = saved_[2];
        OptCompKeyword = saved_[3];
        OptCompFunction = saved_[4];
        OptCompDic = saved_[5];
        OptCompSynonym = saved_[6];
        OptCompObjectStr = savedTypes_;
        ReservedWords = savedWords_;
        SessionFixture::TearDown();
    }
    static void setSwitches(bool on)
    {
        OptCompComma = OptCompCtrlSpace = OptCompCtrlT = OptCompKeyword = on;
        OptCompFunction = OptCompDic = OptCompSynonym = on;
    }
    // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling SetUp
    // would go on. The file is closed when f goes out of scope.
    void writeFunctionFile(const QByteArray& bytes)
    {
        QFile f(BaseFolder + QStringLiteral("TELO.FUC"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Runs a loader for the owner to its end handler (kept alive for reading).
    struct Run {
        TQueryThreadLists lists;
        // The step numbers as BeforeStep reported them, and those the thread names as cancelled.
        QList<int> steps, cancelled;
        bool stopped = false;
    };
    // Both callbacks write to locals of this call, so they are set before Resume() and the loop
    // below waits for the end handler. The optional beforeStep lets a test act as a given step
    // begins.
    Run load(const std::function<void(int)>& beforeStep = {})
    {
        Run run;
        auto* t = new TQueryThread(owner());
        bool ended = false;
        t->BeforeStep = [&](int n) {
            run.steps << n;
            if (beforeStep) beforeStep(n);
        };
        t->OnTerminate = [&](TQueryThread* th) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            // The results are copied before InstallLists(), so the checks do not depend on what
            // installing does to the thread's own lists.
            run.lists = th->Lists();
            run.cancelled = th->CancelledSteps();
            run.stopped = th->Stopped();
            th->InstallLists();
            ended = true;
        };
        t->Resume();
        QElapsedTimer timer;
        timer.start();
        // The end handler runs on this thread, so events must be processed here; simply blocking
        // would keep it from being called. The limit of 120 seconds turns a hanging loader into a
        // failed check.
        while (!ended && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(ended);
        return run;
    }
    static QList<TComplementItem> ofKind(const Run& run, const QString& kind)
    {
        // Kind must match in full here, whereas find() accepts a kind that merely begins with the
        // given text.
        QList<TComplementItem> out;
        for (const TComplementItem& i : run.lists.ComplementItems)
            if (i.Kind == kind) out << i;
        return out;
    }
    // The pointer leads into run.lists, so it is good only while that Run lives and its list is
    // unchanged.
    static const TComplementItem* find(const Run& run, const QString& name, const QString& kind)
    {
        for (const TComplementItem& i : run.lists.ComplementItems)
            if (i.Name == name && i.Kind.startsWith(kind)) return &i;
        return nullptr;
    }
    static bool inTableList(const Run& run, const QString& name)
    {
        for (const TTableViewSynonym& t : run.lists.TableViewSynonyms)
            if (t.Name == name) return true;
        return false;
    }

    std::array<bool, 7> saved_{};
    QString savedTypes_;
    QStringList savedWords_;
};

} // namespace

TEST_F(QueryThreadTest, AllSwitchesOnLoadsEveryKindAndInstallsTheLists)
{
    sql("CREATE TABLE QT_SIZES (CODE VARCHAR2(12), AMOUNT NUMBER(9,2), NOTE CHAR(3))");
    // A known entry, so that the check below can tell a list left alone from one replaced by an
    // empty one.
    RoleNameList = {QStringLiteral("KEPT")};
    ComplementItemList.clear();
    const Run run = load();
    EXPECT_EQ(run.steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(run.cancelled.isEmpty());
    EXPECT_FALSE(run.stopped);

    EXPECT_TRUE(run.lists.UserNames.contains(owner()));
    // A non-DBA logon leaves the role list as it was.
    EXPECT_FALSE(run.lists.HasRoleNames);
    EXPECT_EQ(RoleNameList, QStringList{QStringLiteral("KEPT")});

    EXPECT_TRUE(inTableList(run, "QT_SIZES"));
    const TComplementItem* table = find(run, "QT_SIZES", "TABLE");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Owner, owner());
    // ColumnId tells the sorts of item apart: -1 for an object, the position from 1 for a column,
    // 0 for a keyword.
    EXPECT_EQ(table->ColumnId, -1);

    struct Col {
        const char* name;
        const char* kind;
        int id;
    };
    // For columns Kind holds the full type text: length for character types, precision and scale
    // for NUMBER(9,2).
    for (const Col& c :
         {Col{"CODE", "VARCHAR2(12)", 1}, Col{"AMOUNT", "NUMBER(9,2)", 2}, Col{"NOTE", "CHAR(3)", 3}}) {
        // The checks inside the loop run only on a match; without this flag a column missing from
        // the list would pass unnoticed.
        bool seen = false;
        for (const TComplementItem& i : run.lists.ComplementItems)
            if (i.TableName == "QT_SIZES" && i.Name == c.name) {
                seen = true;
                EXPECT_EQ(i.Kind, c.kind);
                EXPECT_EQ(i.ColumnId, c.id);
                EXPECT_EQ(i.Owner, owner());
            }
        EXPECT_TRUE(seen) << c.name;
    }

    const auto keywords = ofKind(run, "KEYWORD");
    ASSERT_EQ(keywords.size(), 2);
    EXPECT_EQ(keywords[0].Name, "SELECT");
    EXPECT_EQ(keywords[1].ColumnId, 0);

    // TELO.FUC: comment and empty lines give nothing, missing fields are empty.
    EXPECT_EQ(run.lists.FunctionNames, (QStringList{"NVL", "DECODE", "SYSDATE", "IN", "NOT", "BETWEEN"}));
    ASSERT_EQ(run.lists.FunctionItems.size(), 3);
    EXPECT_EQ(run.lists.FunctionItems[0].Syntax, "NVL(expr1, expr2)");
    EXPECT_EQ(run.lists.FunctionItems[0].Description, "NULL replacement");
    EXPECT_EQ(run.lists.FunctionItems[1].Description, "");
    EXPECT_EQ(run.lists.FunctionItems[2].Syntax, "");
    EXPECT_EQ(FunctionNameList, run.lists.FunctionNames);

    EXPECT_NE(find(run, "ALL_OBJECTS", "DICTIONARY"), nullptr);
    const auto synonyms = ofKind(run, "PUBLIC SYNONYM");
    ASSERT_FALSE(synonyms.isEmpty());
    for (const TComplementItem& s : synonyms)
        EXPECT_FALSE(s.TableName.isEmpty());

    EXPECT_EQ(ComplementItemList.size(), run.lists.ComplementItems.size());
    EXPECT_TRUE(messages.shown.isEmpty());
    // Level 2 marks an error; lines of level 1 are let through.
    for (const QString& line : EventLogLines)
        EXPECT_NE(line.section('\t', 1, 1), "2") << line.toStdString();
}

// Steps 5 to 10 are left out altogether. HasFunctionNames stays false, and InstallLists() then
// keeps the old global list.
TEST_F(QueryThreadTest, SwitchesOffRunOnlyTheFirstFourSteps)
{
    setSwitches(false);
    FunctionNameList = {QStringLiteral("OLD")};
    const Run run = load();
    EXPECT_EQ(run.steps, (QList<int>{1, 2, 3, 4}));
    // Columns and keywords have a ColumnId of 0 or more, so -1 throughout means that only objects
    // were loaded.
    for (const TComplementItem& i : run.lists.ComplementItems)
        EXPECT_EQ(i.ColumnId, -1) << i.Name.toStdString();
    EXPECT_FALSE(run.lists.HasFunctionNames);
    EXPECT_EQ(FunctionNameList, QStringList{QStringLiteral("OLD")});
}

TEST_F(QueryThreadTest, ObjectTypeSwitchesAndRecycleBinNames)
{
    sql("CREATE TABLE QT_GONE (X NUMBER)");
    // Without PURGE the table stays in the recycle bin under a name beginning with BIN$, which the
    // second load relies on.
    sql("DROP TABLE QT_GONE");
    sql("CREATE SEQUENCE QT_SEQ");
    // Tables off, sequences on.
    OptCompObjectStr = QStringLiteral("01111111111111");
    const Run run = load();
    QString binName;
    for (const TTableViewSynonym& t : run.lists.TableViewSynonyms)
        EXPECT_FALSE(t.Name.startsWith("BIN$"));
    EXPECT_TRUE(ofKind(run, "TABLE").isEmpty());
    EXPECT_NE(find(run, "QT_SEQ", "SEQUENCE"), nullptr);

    // With tables on, the dropped table still in the recycle bin is an item.
    OptCompObjectStr = QStringLiteral("11111111111111");
    const Run again = load();
    bool binItem = false;
    for (const TComplementItem& i : ofKind(again, "TABLE"))
        binItem = binItem || i.Name.startsWith("BIN$");
    EXPECT_TRUE(binItem);
    // The table list leaves out recycle bin names even when the completion items contain one.
    for (const TTableViewSynonym& t : again.lists.TableViewSynonyms)
        EXPECT_FALSE(t.Name.startsWith("BIN$"));
}

TEST_F(QueryThreadTest, OwnSynonymIsOfferedOnce)
{
    sql("CREATE SYNONYM QT_SYN FOR DUAL");
    const Run run = load();
    int count = 0;
    // Counts across all kinds, so a second copy listed under another kind would be found as well.
    for (const TComplementItem& i : run.lists.ComplementItems)
        count += i.Name == "QT_SYN" ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST_F(QueryThreadTest, MissingFunctionFileIsReportedAndTheLaterStepsRun)
{
    QFile::remove(BaseFolder + QStringLiteral("TELO.FUC"));
    FunctionNameList = {QStringLiteral("OLD")};
    const Run run = load();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, BaseFolder + QStringLiteral("TELO.FUC が開けません！"));
    // The step ran, so its empty result counts and replaces OLD; a step that is switched off
    // leaves the global alone. The three fixed words are not added either.
    EXPECT_TRUE(run.lists.HasFunctionNames);
    EXPECT_TRUE(FunctionNameList.isEmpty());
    EXPECT_FALSE(ofKind(run, "DICTIONARY").isEmpty());
    EXPECT_FALSE(ofKind(run, "PUBLIC SYNONYM").isEmpty());
}

TEST_F(QueryThreadTest, CancelledColumnStepEndsOnlyThatStep)
{
    // The column query waits in the server until a break ends it. Breaks go out from the
    // start of the column step until the next step begins: one that comes before the query
    // reached the server cancels nothing, so they go on until one does.
    const ServerHold hold("FROM SYS.ALL_TAB_COLUMNS WHERE OWNER=:OWNER");
    std::atomic<bool> breaking{false};
    std::thread breaker;
    // The flag must fall before the join, or the breaker's loop would never end. joinable() makes
    // repeated calls harmless, which matters because this runs at each step other than 5 and once
    // more after load().
    auto stopBreaking = [&] {
        breaking = false;
        if (breaker.joinable()) breaker.join();
    };
    const Run run = load([&](int n) {
        if (n == 5) {
            // Set before the thread starts; otherwise its loop could find false and end without
            // sending a break.
            breaking = true;
            breaker = std::thread([&] {
                while (breaking) {
                    dm->DB->Break();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        } else {
            // The join returns only after the last Break() call is over, so the breaker sends
            // nothing further once it is done.
            stopBreaking();
        }
    });
    // Covers a loader that ends during step 5: destroying a std::thread that is still joinable
    // would end the whole program.
    stopBreaking();
    ASSERT_EQ(run.cancelled, QList<int>{5});
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(ofKind(run, "KEYWORD").isEmpty());
    EXPECT_FALSE(run.lists.FunctionItems.isEmpty());
    EXPECT_FALSE(ofKind(run, "DICTIONARY").isEmpty());
    EXPECT_FALSE(ofKind(run, "PUBLIC SYNONYM").isEmpty());
}

TEST_F(QueryThreadTest, OtherDatabaseErrorEndsTheLoaderWithAnEvent)
{
    // A table of the user's own named DICTIONARY hides the dictionary view.
    sql("CREATE TABLE DICTIONARY (X NUMBER)");
    const Run run = load();
    // Gone again before any check, so that the tests after this one see the dictionary view.
    sql("DROP TABLE DICTIONARY PURGE");
    // Unlike a cancelled step, this error ends the run: step 9 is the last to begin, so the public
    // synonyms of step 10 are missing, while the keywords loaded earlier are kept.
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.steps.last(), 9);
    EXPECT_TRUE(ofKind(run, "PUBLIC SYNONYM").isEmpty());
    EXPECT_FALSE(ofKind(run, "KEYWORD").isEmpty());
    ASSERT_FALSE(EventLogLines.isEmpty());
    EXPECT_EQ(newestEvent().value(1), "2");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(QueryThreadTest, DbaLogonReadsTheRoles)
{
    // The old session is given up first, then the logon globals are changed and a new TdmMain is
    // made for ConnectDatabase() to use.
    dm.reset();
    CurrentUser = dbaLogon().user;
    CurrentPassword = dbaLogon().password;
    dm = std::make_unique<TdmMain>();
    ASSERT_TRUE(ConnectDatabase());
    ASSERT_TRUE(IsDbaUser);
    // Emptied so that DBA can only come from this loader.
    RoleNameList.clear();
    // load() always reads for owner(), so the run is written out here with the DBA user, in upper
    // case as Oracle stores unquoted names.
    auto* t = new TQueryThread(dbaLogon().user.toUpper());
    bool ended = false;
    t->OnTerminate = [&](TQueryThread* th) {
        th->InstallLists();
        ended = true;
    };
    t->Resume();
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(RoleNameList.contains(QStringLiteral("DBA")));
}
