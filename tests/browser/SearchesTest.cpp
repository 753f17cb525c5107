// The column search and the object search on the embedded server's demo schema: the
// search texts and patterns, recycle-bin names, Esc and the stop, the candidate
// conditions (name prefix with a quote, date bounds, status), the script match, the
// condition files, opening and recompiling what was found.
#include "TestSupport.h"
#include "shell/MainFormFixture.h"

#include "browser/ColumnFind.h"
#include "browser/ObjectSearch.h"
#include "components/InputDate.h"
#include "components/ListViewEx.h"
#include "core/SettingsOutput.h"
#include "platform/DateTime.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvar::test;

namespace {

// Formats the date as zero-padded YYYY/MM/DD, the form the date-bound cases hand to SetDateText; 5
// March 2024 gives "2024/03/05". Only the date parts are decoded, so a time of day in the value is
// dropped.
QString dateText(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1/%2/%3")
        .arg(y, 4, 10, QChar('0'))
        .arg(m, 2, 10, QChar('0'))
        .arg(d, 2, 10, QChar('0'));
}

class SearchesBrowserFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        REQUIRE_SERVER();
        OptSaveWinInfo = false;
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
        zelvar::browser::registerColumnFindWindow();
        zelvar::browser::registerObjectSearchWindow();
        registered << QStringLiteral("TfrmColumnFind") << QStringLiteral("TfrmObjectSearch");
        for (const char* name :
             {"TfrmTableView", "TfrmCreateProc", "TfrmCreateSequence", "TfrmCreateSynonym"})
            registerFake(QString::fromLatin1(name));
        registerModal(QStringLiteral("TfrmScript"));
        form().show();
        // Drops whatever was recorded during logon and showing the form. Several tests compare the
        // whole message list, so it has to start empty.
        messages.shown.clear();
    }
    void TearDown() override
    {
        // The windows are closed, and the events this queues are run, before the tables they may
        // still show are dropped.
        for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
            w->close();
        QApplication::processEvents();
        // Names with a quote or in BIN$ form carry their double quotes here, ready for the DROP
        // statement. Each test creates only some of these tables, so each drop has its own try
        // block: a missing table must not keep the following ones from being dropped.
        for (const char* name : {"SEARCHES_T1", "\"SEARCHES_O'T\"", "\"BIN$SEARCHES\""}) {
            try {
                dmMain->DB->ExecSQL(QStringLiteral("DROP TABLE %1").arg(QString::fromUtf8(name)));
            } catch (const std::exception&) {
            }
        }
        try {
            dmMain->DB->ExecSQL(QStringLiteral("DROP VIEW SEARCHES_V"));
        } catch (const std::exception&) {
        }
        MainFormFixture::TearDown();
    }
    void sql(const QString& text) { dmMain->DB->ExecSQL(text); }
    // Joins the chosen columns of each row with a space, in the order asked for: {3, 0} yields
    // "EMP EMPNO", table before column. The rows are sorted, so expectations do not depend on the
    // order in which the search found them.
    QStringList texts(const QTreeWidget* list, QList<int> columns) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList parts;
            for (int c : columns)
                parts << list->topLevelItem(i)->text(c);
            out << parts.join(QLatin1Char(' '));
        }
        out.sort();
        return out;
    }
    // Keeps the messages in the order they were shown, unlike texts(), so a comparison also checks
    // their sequence.
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& m : messages.shown)
            out << m.text;
        return out;
    }
};

// --- column search ---------------------------------------------------------------------

TEST(SearchesColumnPattern, OwnerAndLikePattern)
{
    struct Case {
        QString text;
        int mode;
        QString owner;
        QString pattern;
    };
    // The text before the first dot is the owner and the rest is the pattern, both upper-cased;
    // "a.b.c" therefore gives A and 'B.C%'. Mode 1 matches a prefix and mode 2 a substring. The
    // pattern comes with its SQL quotes, so the quote in o'x is doubled, while "Zelvar." leaves
    // the pattern empty rather than '%'.
    const Case cases[] = {
        {"empno", 1, "ME", "'EMPNO%'"}, {"scott.e", 2, "SCOTT", "'%E%'"}, {"Zelvar.", 1, "ZELVAR", ""},
        {"o'x", 1, "ME", "'O''X%'"},    {"a.b.c", 1, "A", "'B.C%'"},
    };
    for (const Case& c : cases) {
        QString owner, pattern;
        // The default owner goes in as lower-case "me" and is expected back as "ME", so it is
        // upper-cased just like a typed one.
        zelvar::browser::columnFindPattern(c.text, c.mode, "me", owner, pattern);
        EXPECT_EQ(owner, c.owner) << c.text.toStdString();
        EXPECT_EQ(pattern, c.pattern) << c.text.toStdString();
    }
}

class SearchesColumnFindTest : public SearchesBrowserFixture {
protected:
    // Opens the window through the main form's command and then looks it up by class name. Callers
    // assert the result before using it.
    TfrmColumnFind* open()
    {
        form().ColumnFindProcExecute();
        return zelvar::shell::windowAs<TfrmColumnFind>(zelvar::shell::findChildWindow("TfrmColumnFind"));
    }
    // The mode and the text are set before the click because the search reads both. It has
    // finished when the click handler returns, so the list can be checked on the next line.
    void find(TfrmColumnFind* w, const QString& text, int mode)
    {
        w->SetFilterMode(mode);
        w->InpFilter->setText(text);
        w->btnFilterClick();
    }
};

TEST_F(SearchesColumnFindTest, PrefixAndSubstringWithTypesAndRecycleBinNamesHidden)
{
    // This table has the same column name as SEARCHES_T1, so only its BIN$ name can keep it out of
    // the results.
    sql("CREATE TABLE \"BIN$SEARCHES\" (SEARCHNO NUMBER(3))");
    sql("CREATE TABLE SEARCHES_T1 (SEARCHNO NUMBER(7,2), SEARCH_TEXT VARCHAR2(30), SEARCH_DAY DATE)");
    TfrmColumnFind* w = open();
    ASSERT_TRUE(w);
    find(w, "searchno", 1);
    EXPECT_EQ(texts(w->ColumnListView, {0, 1, 2, 3}),
              QStringList({"SEARCHNO NUMBER(7,2) ZELVAR SEARCHES_T1"}));
    EXPECT_EQ(w->StatusText->text(), QStringLiteral("1 個の列を検索しました｡"));
    // "_" stays the LIKE wildcard it is
    find(w, "zelvar.search_t", 1);
    // The pattern is 'SEARCH_T%'. SEARCHNO fails although "_" accepts its N, because an O follows
    // where the T is needed; SEARCH_DAY fails on its D. Only SEARCH_TEXT is left.
    EXPECT_EQ(texts(w->ColumnListView, {0, 1}), QStringList({"SEARCH_TEXT VARCHAR2(30)"}));
    find(w, "ZELVAR.EARCH", 2);
    // The table name is put first to make the rows readable. They are tested with contains()
    // because other tables of the schema may also have matching columns.
    const QStringList inner = texts(w->ColumnListView, {3, 0, 1});
    for (const char* row : {"SEARCHES_T1 SEARCHNO NUMBER(7,2)", "SEARCHES_T1 SEARCH_DAY DATE",
                            "SEARCHES_T1 SEARCH_TEXT VARCHAR2(30)"})
        EXPECT_TRUE(inner.contains(QString::fromLatin1(row))) << row;
    EXPECT_TRUE(inner.filter("BIN$").isEmpty());
    // The mode of the last search is left in the global option.
    EXPECT_EQ(OptFilterType2, 2);
    // the demo's columns containing "NO"
    find(w, "no", 2);
    const QStringList demo = texts(w->ColumnListView, {3, 0});
    EXPECT_TRUE(demo.contains("EMP EMPNO"));
    EXPECT_TRUE(demo.contains("DEPT DEPTNO"));
    EXPECT_TRUE(demo.contains("SEARCHES_T1 SEARCHNO"));
    // another owner's columns
    find(w, "sys.no_such_column", 1);
    // A search that finds nothing is a normal result: the list is empty and no message box
    // appears.
    EXPECT_EQ(w->Count(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());

    // An owner with nothing after the dot gives an empty pattern. It is answered with the
    // missing-text message instead of listing every column of the owner.
    find(w, "zelvar.", 1);
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("検索文字列が入力されていません！")}));
}

TEST_F(SearchesColumnFindTest, EscStopsTheSearchAndTheButtonsFollowTheSelection)
{
    TfrmColumnFind* w = open();
    ASSERT_TRUE(w);
    // the Esc waits in the queue and is taken at the first row
    QApplication::postEvent(w->ColumnListView,
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // Without the waiting key this search would list EMPNO, DEPTNO and others, so the count of 0
    // shows that the stop was taken.
    find(w, "e", 2);
    EXPECT_EQ(w->Count(), 0);
    EXPECT_EQ(w->StatusText->text(), QStringLiteral("0 個の列を検索しました｡"));

    find(w, "deptno", 1);
    // DEPTNO must be in exactly two tables. A table left behind by another test with a column of
    // that name would change the count.
    ASSERT_EQ(w->Count(), 2);
    EXPECT_FALSE(w->btnOpen->isEnabled());
    w->ColumnListView->selectAll();
    // Opening needs exactly one row: the button is off both with nothing selected and with two
    // rows selected, while copying the list stays available.
    EXPECT_FALSE(w->btnOpen->isEnabled());
    EXPECT_FALSE(w->btnPropertie->isEnabled());
    EXPECT_FALSE(w->Open1->isVisible());
    EXPECT_TRUE(w->ListCopy1->isVisible());
    w->ColumnListView->clearSelection();
    // Column 3 holds the table name. value(0) gives null for an empty match list, so a missing row
    // ends in the assertion below instead of an out-of-range access.
    QTreeWidgetItem* dept = w->ColumnListView->findItems("DEPT", Qt::MatchExactly, 3).value(0);
    ASSERT_TRUE(dept);
    dept->setSelected(true);
    EXPECT_TRUE(w->btnOpen->isEnabled());
    w->btnOpen->click();
    auto* view = zelvar::shell::windowAs<FakeWindow>(zelvar::shell::findChildWindow("TfrmTableView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->keys.owner, "ZELVAR");
    EXPECT_EQ(view->keys.name, "DEPT");
}

// --- object search ---------------------------------------------------------------------

class SearchesObjectSearchTest : public SearchesBrowserFixture {
protected:
    // Also stores the window in w, which types(), search() and names() use, so it has to run
    // before any of them.
    TfrmObjectSearch* open()
    {
        form().ObjectSearchProcExecute();
        w = zelvar::shell::windowAs<TfrmObjectSearch>(zelvar::shell::findChildWindow("TfrmObjectSearch"));
        return w;
    }
    // Each code is an index into the type buttons. All of them are released first, so the given
    // codes are the complete set and an empty list leaves no type chosen.
    void types(std::initializer_list<int> codes)
    {
        for (QToolButton* b : w->btnSetObject)
            b->setChecked(false);
        for (int c : codes)
            w->btnSetObject[c]->setChecked(true);
    }
    // The same button starts and stops a search. Here it starts one and returns when that search
    // has ended or been stopped.
    void search(const QString& word)
    {
        w->cmbWord->setEditText(word);
        w->btnReference->click();
    }
    QStringList names() const { return texts(w->lvResult, {0, 2}); }
    // A QPointer turns null when the window is destroyed, so it cannot be left pointing at a
    // deleted one.
    QPointer<TfrmObjectSearch> w;
};

TEST_F(SearchesObjectSearchTest, ScriptsHoldingTheWordAcrossTypes)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(w->cmbOwnerName->currentText(), "ZELVAR");
    EXPECT_FALSE(w->cbMatchCase->isChecked());
    types({0, 2, 6, 13, 15});
    search("emp");
    const QStringList found = names();
    EXPECT_TRUE(found.contains("EMP TABLE")) << found.join(",").toStdString();
    EXPECT_TRUE(found.contains("EMPLOYEES SYNONYM"));
    EXPECT_TRUE(found.contains("RAISE_SALARY PROCEDURE"));
    // Tables and sequences are among the chosen types, so these two are missing because their
    // scripts do not hold the word, not because their type was left out.
    EXPECT_FALSE(found.contains("DEPT TABLE"));
    EXPECT_FALSE(found.contains("ORDER_SEQ SEQUENCE"));
    EXPECT_EQ(w->ProgressBar->value(), 100);
    EXPECT_FALSE(w->Running());
    EXPECT_EQ(w->WordHistory.value(0), "emp");
    // as typed: the lower-case word is in no script
    w->cbMatchCase->setChecked(true);
    search("emp");
    EXPECT_TRUE(names().isEmpty());

    // only Java classes: no script, no row
    w->cbMatchCase->setChecked(false);
    types({4});
    search("EMP");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    types({});
    search("EMP");
    search("");
    // The second search still has no type chosen but complains about the word, so the empty word
    // is checked before the types.
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("オブジェクトが指定されていません！"),
                                         QStringLiteral("検索文字列が入力されていません！")}));
}

TEST_F(SearchesObjectSearchTest, NamePrefixWithAQuoteDatesStatusAndRecycleBinNames)
{
    // All three tables have the column searched for, so the word matches each of them and only the
    // conditions decide what is listed.
    sql("CREATE TABLE \"SEARCHES_O'T\" (QUOTED_COL NUMBER)");
    sql("CREATE TABLE \"BIN$SEARCHES\" (QUOTED_COL NUMBER)");
    sql("CREATE TABLE SEARCHES_T1 (QUOTED_COL NUMBER)");
    ASSERT_TRUE(open());
    types({0});
    // Typed in lower case and with a quote that would end the SQL string early if it were not
    // doubled. A failed statement would show in the event log, which is why the log is checked as
    // well.
    w->InpObjectName->setText("searches_o'");
    search("quoted_col");
    EXPECT_EQ(names(), QStringList({"SEARCHES_O'T TABLE"}));
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join("\n").toStdString();

    // "_" is a wildcard, "\_" the character itself; a lone "\" breaks nothing
    w->InpObjectName->setText("SEARCHES\\_");
    search("quoted_col");
    EXPECT_EQ(names(), QStringList({"SEARCHES_O'T TABLE", "SEARCHES_T1 TABLE"}));
    // This is one backslash in the field, with nothing after it to escape. No table name contains
    // one, so the list is empty, and the empty log shows that the statement itself still ran.
    w->InpObjectName->setText("SEARCHES\\");
    search("quoted_col");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join("\n").toStdString();

    // the BIN$ table is never listed; the status filters
    w->InpObjectName->clear();
    w->cmbStatus->setCurrentText("VALID");
    search("quoted_col");
    // With the name condition cleared nothing but the recycle-bin rule can keep BIN$SEARCHES out,
    // since it holds the word too.
    EXPECT_EQ(names(), QStringList({"SEARCHES_O'T TABLE", "SEARCHES_T1 TABLE"}));
    w->cmbStatus->setCurrentText("INVALID");
    search("quoted_col");
    EXPECT_TRUE(names().isEmpty());
    w->cmbStatus->setCurrentText(QString());

    // the upper bound excludes its own day
    const QString today = dateText(Today());
    const QString tomorrow = dateText(Today() + 1);
    struct Case {
        TInpDate* input;
        QString date;
        int rows;
    };
    // Both listed tables were created by this test and so carry today's date. "To today" finds 0
    // and "to tomorrow" finds 2, while "from today" finds 2, so the lower bound does include its
    // own day.
    const Case cases[] = {{w->InpCreatedTo, today, 0},   {w->InpCreatedTo, tomorrow, 2},
                          {w->InpCreatedFrom, today, 2}, {w->InpCreatedFrom, tomorrow, 0},
                          {w->InpTimestampTo, today, 0}, {w->InpTimestampFrom, today, 2}};
    for (const Case& c : cases) {
        // Clears the date of the previous case so that each bound is tried alone. The type is
        // chosen again afterwards.
        w->ClearConditions();
        types({0});
        c.input->SetDateText(c.date);
        search("quoted_col");
        EXPECT_EQ(names().size(), c.rows)
            << c.input->objectName().toStdString() << " " << c.date.toStdString();
    }
}

// A name longer than 30 bytes and the schema owner's own trigger are found like any
// other object, without a box or an event-log line.
TEST_F(SearchesObjectSearchTest, LongNamesAndOwnTriggersAreFound)
{
    const QString longName = QStringLiteral("SEARCHES_A_TABLE_NAME_OF_FORTY_BYTES_XX");
    ASSERT_GT(longName.size(), 30);
    sql("CREATE TABLE " + longName + " (LONG_NAMED_COL NUMBER)");
    // The trigger body names the column as well, so one search for it has to return both the table
    // and its trigger.
    sql("CREATE OR REPLACE TRIGGER SEARCHES_TRG BEFORE INSERT ON " + longName +
        " FOR EACH ROW BEGIN :NEW.LONG_NAMED_COL := 1; END;");
    ASSERT_TRUE(open());
    types({0, 12});
    search("long_named_col");
    EXPECT_EQ(names(), QStringList({longName + " TABLE", "SEARCHES_TRG TRIGGER"}));
    EXPECT_TRUE(messages.shown.isEmpty()) << shownTexts().join("\n").toStdString();
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join("\n").toStdString();
    // TearDown does not know this name, so the test drops the table itself; its trigger goes with
    // it.
    sql("DROP TABLE " + longName);
}

TEST_F(SearchesObjectSearchTest, ConditionFileRoundTripWithBackup)
{
    ASSERT_TRUE(open());
    OptMakeBackup = true;
    types({0, 3, 7, 20});
    w->cmbWord->setEditText("Search me");
    w->cbMatchCase->setChecked(true);
    w->cbWholeWord->setChecked(true);
    w->cmbOwnerName->setEditText("SYSTEM");
    w->InpObjectName->setText("AB'C");
    w->cmbStatus->setCurrentText("INVALID");
    w->InpCreatedFrom->SetDateText("2024/01/02");
    w->InpCreatedTo->SetDateText("2024/02/03");
    w->InpTimestampFrom->SetDateText("2025/03/04");
    const QString file = tmp.file("cond.CON");
    ASSERT_TRUE(w->WriteConditionFile(file));
    // The second write finds the file of the first one and, with backups on, keeps it as
    // cond.CON.~1~.
    ASSERT_TRUE(w->WriteConditionFile(file));
    EXPECT_TRUE(QFileInfo::exists(file + ".~1~"));

    // Everything is moved away from the saved state, the word and the two check boxes by hand, so
    // that the values checked below can only have come from the file.
    w->ClearConditions();
    w->cmbWord->setEditText(QString());
    w->cbMatchCase->setChecked(false);
    w->cbWholeWord->setChecked(false);
    ASSERT_TRUE(w->ReadConditionFile(file));
    for (int i = 0; i < TfrmObjectSearch::kTypeCount; ++i)
        EXPECT_EQ(w->btnSetObject[i]->isChecked(), i == 0 || i == 3 || i == 7 || i == 20) << i;
    EXPECT_EQ(w->cmbWord->currentText(), "Search me");
    EXPECT_TRUE(w->cbMatchCase->isChecked());
    EXPECT_TRUE(w->cbWholeWord->isChecked());
    EXPECT_EQ(w->cmbOwnerName->currentText(), "SYSTEM");
    EXPECT_EQ(w->InpObjectName->text(), "AB'C");
    EXPECT_EQ(w->cmbStatus->currentText(), "INVALID");
    EXPECT_EQ(w->InpCreatedFrom->Value(), EncodeDate(2024, 1, 2));
    EXPECT_EQ(w->InpCreatedTo->Value(), EncodeDate(2024, 2, 3));
    EXPECT_EQ(w->InpTimestampFrom->Value(), EncodeDate(2025, 3, 4));
    // This bound was never set. It must come back as an empty field, not as some date.
    EXPECT_TRUE(w->InpTimestampTo->text().isEmpty());

    // a file far larger than any condition file is refused unread, the conditions kept
    const QString big = tmp.file("big.CON");
    {
        // The inner scope closes the file, so all 2,097,152 bytes are written out before it is
        // read.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2 * 1024 * 1024, 'x'));
    }
    messages.shown.clear();
    EXPECT_FALSE(w->ReadConditionFile(big));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(w->cmbWord->currentText(), "Search me");

    // a folder, a pipe with no writer, a device and an unreadable file are named as such,
    // at once, and leave the conditions as they were
    ASSERT_TRUE(QDir().mkdir(tmp.file("folder.CON")));
    // Opening a pipe for reading normally blocks until a writer appears, so the kind of file has
    // to be found out before it is opened, or the test would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file("pipe.CON")).constData(), 0600), 0);
    // Reading the target of this link never reaches an end, so the check has to look at what the
    // link leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.file("zero.CON")));
    // The content is a readable condition with the word "x". If the file were read in spite of its
    // permissions, the word would no longer be "Search me".
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("locked.CON"), "[SearchWord]\r\nWord=x\r\n"));
    ASSERT_TRUE(QFile::setPermissions(tmp.file("locked.CON"), QFileDevice::WriteOwner));
    const struct {
        const char* name;
        QString reason;
    } refused[] = {{"folder.CON", QStringLiteral("フォルダです")},
                   {"pipe.CON", QStringLiteral("通常のファイルではありません")},
                   {"zero.CON", QStringLiteral("通常のファイルではありません")},
                   {"locked.CON", QStringLiteral("読み取りの権限がありません")}};
    for (const auto& r : refused) {
        if (QLatin1String(r.name) == QLatin1String("locked.CON") && ::geteuid() == 0)
            continue; // root reads it
        const QString path = tmp.file(r.name);
        messages.shown.clear();
        EXPECT_FALSE(w->ReadConditionFile(path)) << r.name;
        EXPECT_EQ(shownTexts(),
                  QStringList({QStringLiteral("ファイル %1 を開けません: %2").arg(path, r.reason)}))
            << r.name;
        EXPECT_EQ(w->cmbWord->currentText(), "Search me") << r.name;
        EXPECT_EQ(w->cmbOwnerName->currentText(), "SYSTEM") << r.name;
    }

    messages.shown.clear();
    EXPECT_FALSE(w->ReadConditionFile(tmp.file("none.CON")));
    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(tmp.file("none.CON"))}));
}

TEST_F(SearchesObjectSearchTest, OpenScriptRecompileAndStop)
{
    sql("CREATE VIEW SEARCHES_V AS SELECT EMPNO FROM EMP");
    ASSERT_TRUE(open());
    types({0, 2, 6, 15});
    search("EMP");
    ASSERT_TRUE(names().contains("SEARCHES_V VIEW")) << names().join(",").toStdString();
    // Sets the state of every row by its name in column 0, so the given names replace the earlier
    // selection.
    auto select = [&](const QStringList& wanted) {
        w->lvResult->clearSelection();
        for (int i = 0; i < w->lvResult->topLevelItemCount(); ++i)
            w->lvResult->topLevelItem(i)->setSelected(wanted.contains(w->lvResult->topLevelItem(i)->text(0)));
    };
    // the synonym from the menu opens its target's data
    select({"EMPLOYEES"});
    w->OpenSelected(true);
    auto* view = zelvar::shell::windowAs<FakeWindow>(zelvar::shell::findChildWindow("TfrmTableView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->keys.name, "EMP");
    // a double click opens the synonym editor; the table is open already
    select({"EMP", "RAISE_SALARY", "EMPLOYEES"});
    w->OpenSelected(false);
    // The table view was created by the step before and is reused for EMP, so it is listed once;
    // only the procedure and synonym editors are new.
    EXPECT_EQ(created, QStringList({"TfrmTableView", "TfrmCreateProc", "TfrmCreateSynonym"}))
        << created.join(",").toStdString();

    select({"SEARCHES_V"});
    w->ShowScriptOfSelected();
    ASSERT_EQ(modals.size(), 1);
    // The recorded line is the dialog class, the owner and name, and the type code, 2 for a view.
    EXPECT_EQ(modals.first(), "TfrmScript ZELVAR.SEARCHES_V 2");

    // the view goes before the recompile: its compile fails and the user is asked
    sql("DROP VIEW SEARCHES_V");
    // Yes is the answer to both questions: whether to recompile at all, and whether to go on after
    // the dropped view has failed.
    messages.setAnswer(zelvar::platform::IDYES);
    select({"SEARCHES_V", "RAISE_SALARY"});
    w->RecompileSelected();
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("オブジェクトを再コンパイルしますか？"),
                                         QStringLiteral("処理を続行しますか？"),
                                         QStringLiteral("オブジェクトが再コンパイルされました。")}));

    // a stop before the first candidate leaves the list empty
    messages.shown.clear();
    // The timer is due as soon as the search handles events, and its click on the same button is
    // then taken as a stop. It is tied to w, so it cannot fire once the window is gone.
    QTimer::singleShot(0, w, [this] { w->btnReference->click(); });
    search("EMPNO");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("検索を中止しました！")}));
    EXPECT_FALSE(w->Running());
    // The conditions have to be usable again after a stop, not only after a search that ran to its
    // end.
    EXPECT_TRUE(w->pnlCondition->isEnabled());
}

} // namespace
