// The sequence, library, database link and synonym editors: their statements as tables of
// cases, and the windows on the embedded server in the main window.
#include "LayoutCheck.h"
#include "shell/MainFormFixture.h"

#include "objecteditors/DatabaseLinkEditor.h"
#include "objecteditors/LibraryEditor.h"
#include "objecteditors/SequenceEditor.h"
#include "objecteditors/SynonymEditor.h"

#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "platform/MessageBox.h"
#include "shell/BookmarkBar.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>

namespace zelvar::test {
namespace {

using objecteditors::SequenceInputs;
using objecteditors::SynonymInputs;

// Needs no logon: the builders turn input structs into a list of strings, one clause per element
// with the header first. The comparisons therefore pin the wording of each clause and also its
// place in the list.
TEST(SchemaObjectStatements, SequenceLibraryAndSynonymStatements)
{
    // names are written owner-qualified whoever is logged on
    const int outputSchema = OptOutputSchema;
    OptOutputSchema = 0;
    // The option is a global that outlives this test, so a destructor puts the old value back
    // however the function is left.
    struct Restore {
        int value;
        ~Restore() { OptOutputSchema = value; }
    } restore{outputSchema};
    // Only the text fields are filled in here. The flags keep their initial values, and the first
    // expectation depends on them: NOMAXVALUE comes out although maxValue holds 27 nines, so the
    // flag decides and the number is ignored.
    SequenceInputs in;
    in.owner = QStringLiteral("SCOTT");
    in.name = QStringLiteral("SEQ1");
    in.startWith = in.incrementBy = in.minValue = QStringLiteral("1");
    in.maxValue = QStringLiteral("999999999999999999999999999");
    in.cache = QStringLiteral("20");
    // CREATE spells out every clause, defaults included, which gives eight elements. ALTER below
    // writes just the differences from the loaded state.
    EXPECT_EQ(objecteditors::buildSequenceCreate(in),
              (QStringList{"CREATE SEQUENCE SCOTT.\"SEQ1\"", "INCREMENT BY 1", "START WITH 1", "NOMAXVALUE",
                           "NOMINVALUE", "NOCYCLE", "CACHE 20", "NOORDER"}));
    // Stands for the sequence as read from the dictionary. Its values agree with the inputs,
    // including LastNumber with startWith, so that each later edit of the inputs is the sole
    // source of a clause.
    TSequenceInfo loaded;
    loaded.MinValue = QStringLiteral("1");
    loaded.MinValueIsDefault = true;
    loaded.MaxValue = in.maxValue;
    loaded.MaxValueIsDefault = true;
    loaded.IncrementBy = QStringLiteral("1");
    loaded.CacheSize = QStringLiteral("20");
    loaded.LastNumber = QStringLiteral("1");
    // With no difference the result is the bare header and not an empty list, so a list of one
    // element means there is nothing to alter.
    EXPECT_EQ(objecteditors::buildSequenceAlter(in, loaded), QStringList{"ALTER SEQUENCE SCOTT.\"SEQ1\""});
    in.incrementBy = QStringLiteral("5");
    EXPECT_EQ(objecteditors::buildSequenceAlter(in, loaded),
              (QStringList{"ALTER SEQUENCE SCOTT.\"SEQ1\"", "INCREMENT BY 5"}));
    // A cache of 0 is written as NOCACHE, not as CACHE 0. It counts as a change because the loaded
    // size is 20.
    in.cache = QStringLiteral("0");
    // Clearing the flag is what brings maxValue into play; 1000 then differs from the loaded
    // default maximum and yields MAXVALUE 1000.
    in.noMaxValue = false;
    in.maxValue = QStringLiteral("1000");
    in.cycle = in.order = true;
    EXPECT_EQ(objecteditors::buildSequenceAlter(in, loaded),
              (QStringList{"ALTER SEQUENCE SCOTT.\"SEQ1\"", "INCREMENT BY 5", "MAXVALUE 1000", "CYCLE",
                           "NOCACHE", "ORDER"}));
    // Index 6 is the cache clause of a CREATE: header 0, increment 1, start 2, maximum 3, minimum
    // 4, cycle 5, cache 6, order 7. A clause added before it would shift this index.
    EXPECT_EQ(objecteditors::buildSequenceCreate(in)[6], "NOCACHE");

    // The path becomes a SQL string literal, so a quote inside it has to be doubled: o'brien is
    // written as o''brien. Undoubled, it would end the literal early.
    EXPECT_EQ(objecteditors::buildLibraryStatement("SCOTT", "LIB1", "/opt/o'brien/libx.so", false),
              (QStringList{"CREATE LIBRARY SCOTT.\"LIB1\"", "AS '/opt/o''brien/libx.so'"}));
    // The last argument chooses between CREATE and CREATE OR REPLACE, which affects the header
    // element alone.
    EXPECT_EQ(objecteditors::buildLibraryStatement("SCOTT", "LIB1", "/lib/a.so", true)[0],
              "CREATE OR REPLACE LIBRARY SCOTT.\"LIB1\"");

    SynonymInputs s;
    s.owner = QStringLiteral("PUBLIC");
    s.name = QStringLiteral("P1");
    // For a public synonym the owner PUBLIC is not put before the name, and P1 appears without
    // quotes. The private one below is written as ZELVAR."P1".
    s.isPublic = true;
    s.targetOwner = QStringLiteral("SCOTT");
    s.targetName = QStringLiteral("EMP");
    EXPECT_EQ(objecteditors::buildSynonymStatement(s, false),
              QStringList{"CREATE PUBLIC SYNONYM P1 FOR SCOTT.\"EMP\""});
    s.isPublic = false;
    s.owner = QStringLiteral("ZELVAR");
    // The link goes after the target's quoted name as @REMOTE.WORLD, outside the quotes; inside
    // them it would be part of the table name.
    s.dbLink = QStringLiteral("REMOTE.WORLD");
    EXPECT_EQ(objecteditors::buildSynonymStatement(s, true),
              QStringList{"CREATE OR REPLACE SYNONYM ZELVAR.\"P1\" FOR SCOTT.\"EMP\"@REMOTE.WORLD"});
}

// Shared ground for the window tests: it registers the four editors, fixes the options the
// expected statements depend on and shows the main window. The tests then drive the editors
// through their own handlers and use scalar() to compare the result with what the server really
// stored.
class SchemaObjectEditorsTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        objecteditors::registerSequenceEditor();
        objecteditors::registerLibraryEditor();
        objecteditors::registerDatabaseLinkEditor();
        objecteditors::registerSynonymEditor();
        registered << "TfrmCreateSequence"
                   << "TfrmCreateLibrary"
                   << "TfrmCreateDatabaseLink"
                   << "TfrmCreateSynonym";
        OptAlwaysNewest = false;
        // Saved before it is overwritten on the next line; TearDown() puts this value back for the
        // tests that follow.
        savedOutputSchema = OptOutputSchema;
        OptOutputSchema = 0;
        // Qt reports a widget inside a hidden window as not visible, so checks such as the one on
        // InpCurrValue would mean nothing if the main window were not shown.
        form().show();
    }
    void TearDown() override
    {
        // The test of close questions switches this flag on and leaves it on. Resetting it here
        // also covers a test that a failed ASSERT ended early, since TearDown() still runs then.
        ReadOnlyLogon = false;
        OptOutputSchema = savedOutputSchema;
        MainFormFixture::TearDown();
    }

    // The first column of the first row, or "<none>".
    QString scalar(const QString& sql)
    {
        // The marker keeps a query that found no row apart from one whose value is empty, so a
        // missing object shows up clearly in a failed comparison.
        QString value = QStringLiteral("<none>");
        core::runReader(-1, QStringLiteral("test"), [&](TOCIQuery& q) {
            core::prepareReader(q, sql, {}, {});
            q.Open();
            if (!q.Eof()) value = q.Fields(0)->AsString();
        });
        return value;
    }
    // ASSERT_TRUE can only be used in a function returning void, and it returns from this helper,
    // not from the calling test. After a failure the test is marked as failed but carries on with
    // its next line.
    void exec(const QString& sql)
    {
        ASSERT_TRUE(ExecuteStatements({sql}, QStringLiteral("test"), -1)) << sql.toStdString();
    }
    // Message texts in the order they were shown. The tests take last() for the newest one, which
    // needs at least one message to have been shown.
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages.shown)
            out << m.text;
        return out;
    }
    template <typename T> T* editor(QWidget* w) { return shell::windowAs<T>(w); }
    int savedOutputSchema = 0;
};

// One window is taken through its whole life here. Each step builds on what the one before left in
// the database and in the window, so steps cannot be reordered or dropped without adjusting the
// later expected values.
TEST_F(SchemaObjectEditorsTest, SequenceIsCreatedAlteredRecreatedAndAdvanced)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    // The number selects the kind of object: 13 opens the sequence editor, while the tests below
    // use 19 for a database link and 20 for a library.
    auto* w = editor<TfrmCreateSequence>(form().NewObjectEditor(QStringLiteral("ZELVAR"), 13));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_FALSE(w->InpCurrValue->isVisible());
    w->InpObjectName->setText(QStringLiteral("ED_SEQ"));
    EXPECT_TRUE(w->btnCompile->isEnabled());
    ASSERT_GE(IndexOfTaskBarForm(w), 0);
    // an empty value is refused before anything runs
    w->InpCache->clear();
    EXPECT_FALSE(w->btnCompileClick());
    EXPECT_EQ(texts().last(), "値が、正しく設定されていません。");
    // Zero is valid input, unlike the empty box above. It also turns caching off, which makes
    // LAST_NUMBER in the dictionary exact for the checks further down.
    w->InpCache->setText(QStringLiteral("0"));
    ASSERT_TRUE(w->btnCompileClick())
        << texts().join('\n').toStdString() << EventLogLines.join('\n').toStdString();
    EXPECT_EQ(texts().last(), "コンパイルが、終了しました。");
    EXPECT_EQ(scalar("SELECT CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_SEQ'"), "0");
    // now an editor of the sequence: no longer on the task bar, its edits closed
    EXPECT_EQ(w->FMode, "E");
    EXPECT_LT(IndexOfTaskBarForm(w), 0);
    EXPECT_FALSE(w->InpObjectName->isEnabled());
    // The start value box changes its meaning once the sequence exists: it now holds the last
    // number. That is why the test later edits InpStartWith to move the sequence.
    EXPECT_EQ(w->lblStartWith->text(), "最終番号：");
    EXPECT_TRUE(w->cbNoMinValue->isChecked()); // a stored minimum of 1 reads as NOMINVALUE
    EXPECT_TRUE(w->cbNoMaxValue->isChecked());
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnInc->isEnabled());

    // an increment change is one ALTER clause
    w->InpIncrementBy->setText(QStringLiteral("10"));
    EXPECT_TRUE(w->btnCompile->isEnabled());
    // An unsaved edit swaps the two buttons: compile becomes available and advancing is withdrawn
    // until the edit has been compiled.
    EXPECT_FALSE(w->btnInc->isEnabled());
    ASSERT_TRUE(w->btnCompileClick());
    EXPECT_EQ(w->FStatementList, (QStringList{"ALTER SEQUENCE ZELVAR.\"ED_SEQ\"", "INCREMENT BY 10"}));
    EXPECT_EQ(scalar("SELECT INCREMENT_BY FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_SEQ'"), "10");

    // a new last number re-creates the sequence after the question; No runs nothing
    exec("GRANT SELECT ON ED_SEQ TO PUBLIC");
    // The value is 2^31 - 1, so the next step of 10 leaves the range of a signed 32-bit integer.
    w->InpStartWith->setText(QStringLiteral("2147483647"));
    messages.setAnswer(platform::IDNO);
    // False means that nothing was compiled. The dictionary check below confirms it: the last
    // number is still 1, so the drop did not happen either.
    EXPECT_FALSE(w->btnCompileClick());
    EXPECT_EQ(texts().last(),
              "最終番号が変更されました。シーケンスが再作成されます。\r\n実行してもいいですか？");
    EXPECT_EQ(scalar("SELECT LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_SEQ'"), "1");
    messages.setAnswer(platform::IDYES);
    ASSERT_TRUE(w->btnCompileClick()) << texts().join('\n').toStdString();
    // Exact equality works because the sequence has no cache; with one, LAST_NUMBER would run
    // ahead of the values handed out.
    EXPECT_EQ(scalar("SELECT LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_SEQ'"), "2147483647");
    // the privilege held before the drop is given again
    EXPECT_EQ(
        scalar("SELECT PRIVILEGE FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'ED_SEQ' AND GRANTEE = 'PUBLIC'"),
        "SELECT");

    // advancing shows the current value past 2^31, read as text
    messages.setAnswer(platform::IDOK);
    // The first value taken from a re-created sequence is its start value, 2147483647. The second
    // click adds the increment of 10 and gives 2147483657, which also shows that the increment
    // survived the re-creation.
    w->btnIncClick();
    EXPECT_EQ(w->InpCurrValue->text(), "2147483647");
    w->btnIncClick();
    EXPECT_EQ(w->InpCurrValue->text(), "2147483657");
    // The box has to follow the dictionary after an advance. Left at the old number, it would look
    // like an edited last number at the next compile, which is expected to be a plain ALTER.
    EXPECT_EQ(w->InpStartWith->text(),
              scalar("SELECT LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_SEQ'"));

    // every other clause in one ALTER
    w->cbNoMaxValue->click();
    // Twenty nines exceed even an unsigned 64-bit integer, so the value has to travel as text from
    // the box to the statement.
    w->InpMaxValue->setText(QStringLiteral("99999999999999999999"));
    w->cbCycle->click();
    w->cbOrder->click();
    w->InpCache->setText(QStringLiteral("5"));
    ASSERT_TRUE(w->btnCompileClick()) << texts().join('\n').toStdString();
    // INCREMENT BY is absent although the increment is 10: it was compiled earlier and now equals
    // the loaded value.
    EXPECT_EQ(w->FStatementList, (QStringList{"ALTER SEQUENCE ZELVAR.\"ED_SEQ\"",
                                              "MAXVALUE 99999999999999999999", "CYCLE", "CACHE 5", "ORDER"}));
    // Joined into one string so that a single query checks four columns: the maximum, Y for cycle,
    // Y for order and 5 for the cache.
    EXPECT_EQ(scalar("SELECT MAX_VALUE || ' ' || CYCLE_FLAG || ORDER_FLAG || CACHE_SIZE FROM ALL_SEQUENCES "
                     "WHERE SEQUENCE_NAME = 'ED_SEQ'"),
              "99999999999999999999 YY5");
    // numbers past 2^63 are read as text too
    exec("CREATE SEQUENCE ED_BIG START WITH 9223372036854775807");
    auto* big = editor<TfrmCreateSequence>(
        form().OpenSequenceEditor(QStringLiteral("ZELVAR"), QStringLiteral("ED_BIG")));
    ASSERT_TRUE(big);
    // The start value is 2^63 - 1, the largest signed 64-bit integer. The first click returns it
    // and the second goes one beyond, to 9223372036854775808.
    big->btnIncClick();
    big->btnIncClick();
    EXPECT_EQ(big->InpCurrValue->text(), "9223372036854775808");

    // the same sequence opens the same window
    EXPECT_EQ(form().OpenSequenceEditor(QStringLiteral("ZELVAR"), QStringLiteral("ED_SEQ")), w);
}

// CloseQuery() returns whether the window may close. The test calls it directly, so the window
// stays alive and can be asked again after each answer.
TEST_F(SchemaObjectEditorsTest, CloseQuestionsFollowUnsavedInput)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    exec("CREATE SEQUENCE ED_CLOSE");
    auto* w = editor<TfrmCreateSequence>(
        form().OpenSequenceEditor(QStringLiteral("ZELVAR"), QStringLiteral("ED_CLOSE")));
    ASSERT_TRUE(w);
    // nothing changed: no question
    EXPECT_TRUE(w->CloseQuery());
    w->InpCache->setText(QStringLiteral("50"));
    messages.setAnswer(platform::IDCANCEL);
    // Cancel keeps the window open and the edit pending, which is why the next call has to ask
    // again.
    EXPECT_FALSE(w->CloseQuery());
    EXPECT_EQ(texts().last(), w->windowTitle() + "\r\n情報が変更されています。 コンパイルしますか？");
    // Yes compiles first; after that nothing is asked
    messages.setAnswer(platform::IDYES);
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_EQ(scalar("SELECT CACHE_SIZE FROM ALL_SEQUENCES WHERE SEQUENCE_NAME = 'ED_CLOSE'"), "50");
    // Counting the messages shows that no question came up; a true result alone could also come
    // from the Yes answer still in force.
    const qsizetype asked = messages.shown.size();
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_EQ(messages.shown.size(), asked);

    // a read-only logon has no changing command
    ReadOnlyLogon = true;
    auto* r = editor<TfrmCreateSequence>(
        form().CopyObjectEditor(QStringLiteral("ZELVAR"), QStringLiteral("ED_CLOSE"), 13));
    ASSERT_TRUE(r);
    // In a normal logon typing a name is what enables compiling, as the first window test shows.
    // Entering one here makes sure the button is off because of the read-only logon and not for
    // want of a name.
    r->InpObjectName->setText(QStringLiteral("ED_COPY"));
    EXPECT_FALSE(r->btnCompile->isEnabled());
    EXPECT_FALSE(r->pnlInput->isEnabled());
    EXPECT_TRUE(r->CloseQuery());
}

// Follows a library from creation to replacement. A changed path is compiled as CREATE OR REPLACE,
// where the sequence editor writes an ALTER.
TEST_F(SchemaObjectEditorsTest, LibraryIsCreatedAndReplaced)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    auto* w = editor<TfrmCreateLibrary>(form().NewObjectEditor(QStringLiteral("ZELVAR"), 20));
    ASSERT_TRUE(w);
    w->InpObjectName->setText(QStringLiteral("ED_LIB"));
    EXPECT_FALSE(w->btnCompile->isEnabled());
    // The handler is called although its button is disabled, to show that it checks the input
    // itself and does not rely on the button state.
    EXPECT_FALSE(w->btnCompileClick());
    EXPECT_EQ(texts().last(), "外部プログラム名が指定されていません！");
    // The apostrophe has to be doubled in the statement and yet reach the dictionary as a single
    // one, which the query on FILE_SPEC confirms.
    w->InpProgram->setText(QStringLiteral("/opt/o'brien/libext.so"));
    ASSERT_TRUE(w->btnCompileClick()) << texts().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT FILE_SPEC FROM ALL_LIBRARIES WHERE LIBRARY_NAME = 'ED_LIB'"),
              "/opt/o'brien/libext.so");
    EXPECT_EQ(w->FMode, "E");
    EXPECT_FALSE(w->btnCompile->isEnabled());
    w->InpProgram->setText(QStringLiteral("/opt/lib/libext2.so"));
    EXPECT_TRUE(w->btnCompile->isEnabled());
    ASSERT_TRUE(w->btnCompileClick());
    EXPECT_EQ(w->FStatementList[0], "CREATE OR REPLACE LIBRARY ZELVAR.\"ED_LIB\"");
    EXPECT_EQ(scalar("SELECT FILE_SPEC FROM ALL_LIBRARIES WHERE LIBRARY_NAME = 'ED_LIB'"),
              "/opt/lib/libext2.so");

    // the browse button puts an existing file in; a missing one is named in a message
    const QString lib = tmp.file("libfound.so");
    // Opening for writing creates the file. It stays empty, since the browse button is expected to
    // accept it for existing.
    QFile f(lib);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QString answer = lib;
    // The runner replaces the dialog and captures answer by reference, so assigning a new path
    // further down changes the next choice without installing another runner.
    objecteditors::setLibraryFileDialogRunner([&](QFileDialog&) { return answer; });
    w->btnFolderDialog4Click();
    EXPECT_EQ(w->InpProgram->text(), lib);
    answer = tmp.file("missing.so");
    w->btnFolderDialog4Click();
    EXPECT_EQ(texts().last(), "ファイル ｢missing.so｣ は、見つかりません。");
    // The rejected choice leaves the earlier path in the box.
    EXPECT_EQ(w->InpProgram->text(), lib);
    // The runner refers to a local variable of this test, so it has to be removed before that
    // variable goes out of scope.
    objecteditors::setLibraryFileDialogRunner({});
}

TEST_F(SchemaObjectEditorsTest, DatabaseLinkFormKeepsNoStatementAndAsksOnce)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    auto* w = editor<TfrmCreateDatabaseLink>(form().NewObjectEditor(QStringLiteral("ZELVAR"), 19));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cmbServerName->currentText(), "EDTR");
    EXPECT_FALSE(w->InpUserName->isEnabled());
    // One check box governs both the user name and the password box; the second click must disable
    // them again.
    w->cbConnectUser->click();
    EXPECT_TRUE(w->InpUserName->isEnabled());
    EXPECT_TRUE(w->InpPassWord->isEnabled());
    EXPECT_EQ(w->InpPassWord->echoMode(), QLineEdit::Password);
    w->cbConnectUser->click();
    EXPECT_FALSE(w->InpPassWord->isEnabled());
    // neither button runs anything
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_FALSE(w->btnSql->isEnabled());
    // Answering No lets the window close and is remembered: the second CloseQuery() also returns
    // true, and the message count stays at 1.
    messages.setAnswer(platform::IDNO);
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(w->CloseQuery());
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(SchemaObjectEditorsTest, SynonymForATableIsCreatedAndOpensItsTarget)
{
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("EDTR")));
    registerFake(QStringLiteral("TfrmTableView"));
    // the browser's synonym command: the selected object is the target
    auto* w =
        new TfrmCreateSynonym(frmMain, QStringLiteral("ZELVAR"), QStringLiteral("EMP"), QStringLiteral("N"));
    // The synonym's owner comes from the logon and the target's owner from the constructor
    // argument. Logging on as another user than ZELVAR keeps the two distinguishable.
    EXPECT_EQ(w->InpOwnerName->text(), "SYSTEM");
    EXPECT_EQ(w->cmbTableOwner->currentText(), "ZELVAR");
    EXPECT_EQ(w->cmbObjectType->currentText(), "TABLE");
    EXPECT_EQ(w->cmbTableName->currentText(), "EMP");
    // Public is not a free choice of owner: the box is filled with PUBLIC and locked.
    w->cbPublic->click();
    EXPECT_EQ(w->InpOwnerName->text(), "PUBLIC");
    EXPECT_FALSE(w->InpOwnerName->isEnabled());
    w->InpObjectName->setText(QStringLiteral("ED_EMP"));
    ASSERT_TRUE(w->btnCompileClick()) << texts().join('\n').toStdString();
    EXPECT_EQ(w->FStatementList, QStringList{"CREATE PUBLIC SYNONYM ED_EMP FOR ZELVAR.\"EMP\""});
    // The dictionary lists public synonyms under the owner PUBLIC, even though the statement names
    // no owner for the synonym.
    EXPECT_EQ(scalar("SELECT TABLE_OWNER || '.' || TABLE_NAME FROM ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND "
                     "SYNONYM_NAME = 'ED_EMP'"),
              "ZELVAR.EMP");
    EXPECT_EQ(w->FMode, "E");
    EXPECT_EQ(w->windowTitle(), "PUBLIC.ED_EMP");
    // Once the synonym exists, it can no longer be switched between public and private in this
    // window.
    EXPECT_FALSE(w->cbPublic->isEnabled());
    EXPECT_EQ(EventLogLines.isEmpty(), false);
    // the target opens in its window
    w->btnShowObjectClick();
    EXPECT_EQ(created, QStringList{"TfrmTableView"});

    // the SYNONYM type has no database link; a link makes the target unreachable
    w->cmbObjectType->setCurrentText(QStringLiteral("SYNONYM"));
    EXPECT_FALSE(w->cmbDBLink->isEnabled());
    w->cmbObjectType->setCurrentText(QStringLiteral("TABLE"));
    EXPECT_TRUE(w->cmbDBLink->isEnabled());
    // Chosen again after the two type changes, so that the target is complete and the link is the
    // sole reason for the refusal below.
    w->cmbTableName->setCurrentText(QStringLiteral("EMP"));
    w->cmbDBLink->setCurrentText(QStringLiteral("REMOTE.WORLD"));
    w->btnShowObjectClick();
    EXPECT_EQ(texts().last(),
              "データベース・リンクを使用したシノニムは、\r\nオブジェクトを参照することはできません！");
    // Still the one window from the first click: the refusal opened nothing.
    EXPECT_EQ(created.size(), 1);
    // the change is unsaved: closing asks
    messages.setAnswer(platform::IDCANCEL);
    EXPECT_FALSE(w->CloseQuery());
    messages.setAnswer(platform::IDNO);
    EXPECT_TRUE(w->CloseQuery());
}

TEST_F(SchemaObjectEditorsTest, SynonymForAMixedCaseTableQuotesItsName)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    exec("CREATE TABLE \"Copy_DEPT\" (DEPTNO NUMBER)");
    // the browser passes the name quoted; the target is the table as stored
    auto* w = new TfrmCreateSynonym(frmMain, QStringLiteral("ZELVAR"), QStringLiteral("\"Copy_DEPT\""),
                                    QStringLiteral("N"));
    EXPECT_EQ(w->cmbObjectType->currentText(), "TABLE");
    // The quotes passed in are SQL notation and not part of the name. The case must be kept,
    // because an unquoted Copy_DEPT would be read by the server as COPY_DEPT.
    EXPECT_EQ(w->cmbTableName->currentText(), "Copy_DEPT");
    // hiding the window (moved, maximized, restored) leaves the target as it was: only a
    // list the user opened and closed clears it
    for (int round = 0; round < 2; ++round) {
        // Goes through the hide and show events a window receives when it is moved or resized. The
        // second round starts from an already restored window.
        w->hide();
        zelvar::shell::showChildWindow(w);
        w->showMaximized();
        w->showNormal();
        // Delivers events still waiting in the queue, so that a late reaction of the combo boxes
        // would be seen by the checks after the loop.
        QApplication::processEvents();
    }
    EXPECT_EQ(w->cmbTableOwner->currentText(), "ZELVAR");
    EXPECT_EQ(w->cmbObjectType->currentText(), "TABLE");
    EXPECT_EQ(w->cmbTableName->currentText(), "Copy_DEPT");
    w->InpObjectName->setText(QStringLiteral("ED_COPY"));
    ASSERT_TRUE(w->btnCompileClick()) << texts().join('\n').toStdString();
    EXPECT_EQ(w->FStatementList, QStringList{"CREATE SYNONYM ZELVAR.\"ED_COPY\" FOR ZELVAR.\"Copy_DEPT\""});
    // Selecting through the synonym proves that it resolves to the mixed-case table; the table has
    // no rows, hence 0. A wrongly spelled target would give an error instead of a count.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ED_COPY"), "0");
    delete w;
}

TEST_F(SchemaObjectEditorsTest, EditorsShowTheirTextsWhole)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("EDTR")));
    exec("CREATE SEQUENCE ED_LOOK");
    form().resize(1000, 760);
    // The program's object images, here a colour for each image number.
    auto colourOf = [](int image) { return QColor::fromHsv(image * 17 % 360, 200, 200); };
    // The hue is the image number times 17, modulo 360; number 20 gives 340. As 17 and 360 share
    // no factor, image numbers below 360 get different hues, and a wrong image shows up as a wrong
    // colour.
    zelvar::shell::bookmarkImages() = [&](int image) {
        QPixmap picture(16, 16);
        picture.fill(colourOf(image));
        return QIcon(picture);
    };
    // The hook holds a reference to the local colourOf, so it must be gone before that is. The
    // guard is declared later and thus runs first, also when an ASSERT leaves the test early.
    const auto forget = qScopeGuard([] { zelvar::shell::bookmarkImages() = nullptr; });
    struct Shown {
        QWidget* window;
        QString name;
        int image;
    };
    const QList<Shown> windows = {
        {form().OpenSequenceEditor(QStringLiteral("ZELVAR"), QStringLiteral("ED_LOOK")), "sequence_editor",
         otSequence},
        {form().NewObjectEditor(QStringLiteral("ZELVAR"), 20), "library_editor", otLibrary},
        {form().NewObjectEditor(QStringLiteral("ZELVAR"), 19), "database_link_editor", otDatabaseLink},
        {new TfrmCreateSynonym(frmMain, QStringLiteral("ZELVAR"), QStringLiteral("EMP"), QStringLiteral("N")),
         "synonym_editor", otSynonym}};
    for (const auto& [window, name, image] : windows) {
        ASSERT_TRUE(window) << name.toStdString();
        shell::showChildWindow(window);
        QCoreApplication::processEvents();
        // Comparing a description with an empty string, instead of testing a flag, makes a failure
        // print the clipped texts themselves.
        EXPECT_EQ(describe(findClippedTexts(window)), QString()) << name.toStdString();
        // each shows its object type's image, not the toolkit's default icon
        EXPECT_TRUE(window->testAttribute(Qt::WA_SetWindowIcon)) << name.toStdString();
        EXPECT_FALSE(window->windowIcon().isNull()) << name.toStdString();
        // The picture is filled with a single colour, so one pixel from its middle is enough to
        // identify it.
        EXPECT_EQ(window->windowIcon().pixmap(16).toImage().pixel(8, 8), colourOf(image).rgb())
            << name.toStdString();
        // The checks above use EXPECT and do not stop the loop, so a window that fails them still
        // gets its screenshot.
        saveScreenshot(window, name);
    }
}

} // namespace
} // namespace zelvar::test
