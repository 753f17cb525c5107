// The SQL generation dialog on the demo schema: the statement builders with their aliases,
// bind names and conditions, the dialog's tables and groups, a table that cannot be read,
// the checks before building, the condition lists and the placement kept in TELO.CFG.
#include "core/SessionFixture.h"

#include "browser/SQLGeneration.h"
#include "components/ListViewEx.h"
#include "core/ObjectTypes.h"
#include "platform/IniFile.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace zelvar::test;
using namespace zelvar::browser;

namespace {

// The text with its layout taken out: blanks and line breaks as one blank, none around commas.
QString sqlGenerationTestFlat(const QString& text)
{
    // Lets expected texts be written on one line. "(EMPNO ,\n  ENAME )" becomes "(EMPNO,ENAME)",
    // while the blank before an opening bracket stays, as in "EMP (EMPNO".
    QString s = text.simplified();
    s.replace(QRegularExpression(QStringLiteral("\\s*,\\s*")), QStringLiteral(","));
    s.replace(QRegularExpression(QStringLiteral("\\(\\s*")), QStringLiteral("("));
    s.replace(QRegularExpression(QStringLiteral("\\s*\\)")), QStringLiteral(")"));
    return s;
}

// The first argument is the position in Request::tables, which links the column to its table and
// to the alias at the same position.
TColumnInfo col(int table, const QString& name, const QString& type)
{
    TColumnInfo c;
    c.TableIndex = table;
    c.ColumnName = name;
    c.DataType = type;
    return c;
}

// Adds to the session fixture a configuration file of its own under BaseFolder, so that placements
// saved by a dialog do not reach the file set before. Dialogs are made with dialog() and their
// columns ticked with check().
class ColumnListSqlGenTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, because the file name is built from BaseFolder afterwards.
        // TearDown() runs the other way round.
        SessionFixture::SetUp();
        savedConfig_ = ConfigFileName;
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    }
    void TearDown() override
    {
        ConfigFileName = savedConfig_;
        SessionFixture::TearDown();
    }
    // Takes several table names separated by commas. The dialog is shown and its events processed
    // before it is returned, since isVisible() on its controls is false while the window is
    // hidden. The caller owns it.
    std::unique_ptr<TfrmSQLGeneration> dialog(const QString& tables)
    {
        auto d = std::make_unique<TfrmSQLGeneration>();
        d->SetOwnerName(owner());
        d->SetObjectName(tables);
        d->show();
        QApplication::processEvents();
        return d;
    }
    static void check(TfrmSQLGeneration& d, int table, const QString& column)
    {
        QTreeWidgetItem* item = d.ColumnItem(table, column);
        // A missing column ends the helper here, before the null item is used, and names the
        // column in the failure.
        ASSERT_TRUE(item) << column.toStdString();
        item->setCheckState(0, Qt::Checked);
    }
    // Table name as the builders write it, qualified with the owner, for use in expected
    // statements.
    QString q(const QString& table) const { return QualifyObjectName(owner(), table); }
    QString savedConfig_;
};

TEST_F(ColumnListSqlGenTest, AliasesRunThroughTheLettersAndThenA1)
{
    QStringList used;
    for (char c = 'a'; c <= 'z'; ++c)
        used.append(QString(QLatin1Char(c)));
    // The first free name wins, so gaps are filled: with a and c taken the answer is b. Only when
    // all 26 letters are taken does a number follow, a1 and then a2.
    const struct {
        QStringList used;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("a")},
        {{QStringLiteral("A")}, QStringLiteral("b")}, // compared without regard to case
        {{QStringLiteral("a"), QStringLiteral("c")}, QStringLiteral("b")},
        {used, QStringLiteral("a1")},
        {used + QStringList{QStringLiteral("a1")}, QStringLiteral("a2")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlgen::NextAlias(c.used), c.expected) << c.used.join(',').toStdString();
}

// Feeds the builders with hand-made requests, without a dialog. Bind names are formed from the
// column type and the lower-case column name: EMPNO as NUMBER gives :wn_empno, ENAME as VARCHAR2
// gives :wv_ename, and a DATE column starts with wd_.
TEST_F(ColumnListSqlGenTest, BuildersWriteEachKindWithItsReferencesAndBindNames)
{
    const QString emp = q(QStringLiteral("EMP"));
    const QString dept = q(QStringLiteral("DEPT"));
    sqlgen::Request one;
    one.owner = owner();
    one.tables = {QStringLiteral("EMP")};
    // An alias is given, yet the expected statements on one table do not use it; references get a
    // prefix only with more than one table.
    one.aliases = {QStringLiteral("a")};
    one.columns = {col(0, QStringLiteral("EMPNO"), QStringLiteral("NUMBER(4)")),
                   col(0, QStringLiteral("ENAME"), QStringLiteral("VARCHAR2(10)"))};
    sqlgen::Request two = one;
    two.tables = {QStringLiteral("EMP"), QStringLiteral("DEPT")};
    // Aliases run from the last table to the first, as the dialog assigns them, and the expected
    // FROM clause follows that order: DEPT a, then EMP b.
    two.aliases = {QStringLiteral("b"), QStringLiteral("a")};
    two.columns = {col(0, QStringLiteral("ENAME"), QStringLiteral("VARCHAR2(10)")),
                   col(1, QStringLiteral("DNAME"), QStringLiteral("VARCHAR2(14)"))};
    // The empty second condition has to be dropped; the expected text has neither an AND nor a
    // blank condition after the first.
    two.where = {QStringLiteral("b.DEPTNO = a.DEPTNO"), QString()};
    two.orderBy = {QStringLiteral("a.DNAME"), QStringLiteral("b.ENAME")};
    // Takes the request by value, so the shared ones stay unchanged, and always replaces the
    // conditions, by none if the argument is left out.
    auto kind = [](sqlgen::Request r, sqlgen::Kind k, QStringList where = {}) {
        r.kind = k;
        r.where = where;
        return r;
    };
    // DELETE is built without any column, unlike the other kinds in the table below.
    sqlgen::Request deleteAll = kind(one, sqlgen::skDelete);
    deleteAll.columns.clear();
    sqlgen::Request quoted = kind(one, sqlgen::skUpdate);
    quoted.columns = {col(0, QStringLiteral("Sp Col"), QStringLiteral("VARCHAR2(10)")),
                      col(0, QStringLiteral("日付"), QStringLiteral("DATE"))};
    const struct {
        sqlgen::Request request;
        QString expected;
    } cases[] = {
        {one, QStringLiteral("SELECT EMPNO,ENAME FROM ") + emp},
        {two, QStringLiteral("SELECT b.ENAME,a.DNAME FROM ") + dept + QStringLiteral(" a,") + emp +
                  QStringLiteral(" b WHERE b.DEPTNO = a.DEPTNO ORDER BY a.DNAME,b.ENAME")},
        {kind(one, sqlgen::skInsert), QStringLiteral("INSERT INTO ") + emp +
                                          QStringLiteral(" (EMPNO,ENAME) VALUES (:wn_empno,:wv_ename)")},
        {kind(one, sqlgen::skUpdate),
         QStringLiteral("UPDATE ") + emp + QStringLiteral(" SET EMPNO = :wn_empno,ENAME = :wv_ename")},
        {kind(one, sqlgen::skUpdate, {QStringLiteral("EMPNO = :wn_empno")}),
         QStringLiteral("UPDATE ") + emp +
             QStringLiteral(" SET EMPNO = :wn_empno,ENAME = :wv_ename WHERE EMPNO = :wn_empno")},
        {deleteAll, QStringLiteral("DELETE ") + emp},
        {kind(deleteAll, sqlgen::skDelete,
              {QStringLiteral("EMPNO = :wn_empno"), QStringLiteral("JOB = :wv_job")}),
         QStringLiteral("DELETE ") + emp + QStringLiteral(" WHERE EMPNO = :wn_empno AND JOB = :wv_job")},
        // Names that need quoting keep their quotes; their bind names are quoted too.
        {quoted, QStringLiteral("UPDATE ") + emp +
                     QStringLiteral(" SET \"Sp Col\" = :\"wv_sp col\",\"日付\" = :\"wd_日付\"")},
    };
    // Compares the flattened text, so line breaks and indentation of the builder are not tested
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(sqlGenerationTestFlat(sqlgen::FormatLines(sqlgen::BuildLines(c.request))), c.expected)
            << c.expected.toStdString();
}

TEST_F(ColumnListSqlGenTest, TwoTablesGetAliasesFromTheLastAndAnUnreadableTableIsLeftOut)
{
    auto d = dialog(QStringLiteral("EMP,NO_SUCH_TABLE,DEPT"));
    // The last-named table is read first and gets "a"; the missing one gets nothing.
    EXPECT_EQ(d->Tables(), (QStringList{QStringLiteral("EMP"), QStringLiteral("DEPT")}));
    EXPECT_EQ(d->Aliases(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // Fatal, as the items are used without a null check from here on.
    ASSERT_EQ(d->lvColumns->topLevelItemCount(), 2);
    EXPECT_EQ(d->lvColumns->topLevelItem(0)->text(0), QStringLiteral("EMP (b)"));
    EXPECT_EQ(d->lvColumns->topLevelItem(1)->text(0), QStringLiteral("DEPT (a)"));
    // The eight columns of the demo table EMP.
    EXPECT_EQ(d->lvColumns->topLevelItem(0)->childCount(), 8);
    // Only SELECT is offered for a join.
    EXPECT_FALSE(d->rgQueryTypeGroup->button(sqlgen::skInsert)->isVisible());
    EXPECT_EQ(d->QueryTypeIndex(), sqlgen::skSelect);
    // The key column shows the key image.
    EXPECT_EQ(d->ColumnItem(1, QStringLiteral("DEPTNO"))->data(0, zelvar::shell::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(d->ColumnItem(1, QStringLiteral("DNAME"))->data(0, zelvar::shell::ImageIndexRole).toInt(), 255);
    EXPECT_EQ(d->ColumnItem(1, QStringLiteral("DNAME"))->text(1), QStringLiteral("VARCHAR2(14)"));

    // Ticked in the order ENAME, DNAME, SAL, but the statement below lists ENAME, SAL, DNAME:
    // output columns follow the tables and columns of the tree, not the order of ticking.
    check(*d, 0, QStringLiteral("ENAME"));
    check(*d, 1, QStringLiteral("DNAME"));
    check(*d, 0, QStringLiteral("SAL"));
    // Each call adds one line made of alias, column and bind name. DEPTNO is added, then LOC, then
    // DEPTNO again, which leaves a.LOC first and b.DEPTNO last. BuildStatement() joins the lines
    // with AND.
    d->AddToWhere(d->ColumnItem(0, QStringLiteral("DEPTNO")));
    d->AddToWhere(d->ColumnItem(1, QStringLiteral("LOC")));
    d->AddToWhere(d->ColumnItem(0, QStringLiteral("DEPTNO"))); // moves to the end, once
    d->AddToOrderBy(d->ColumnItem(0, QStringLiteral("SAL")));
    EXPECT_EQ(d->mmWhere->toPlainText(), QStringLiteral("a.LOC = :wv_loc\nb.DEPTNO = :wn_deptno"));
    EXPECT_EQ(sqlGenerationTestFlat(d->BuildStatement()),
              QStringLiteral("SELECT b.ENAME,b.SAL,a.DNAME FROM ") + q(QStringLiteral("DEPT")) +
                  QStringLiteral(" a,") + q(QStringLiteral("EMP")) +
                  QStringLiteral(" b WHERE a.LOC = :wv_loc AND b.DEPTNO = :wn_deptno ORDER BY b.SAL"));
    // The header clears its list.
    d->GraphicPanel1->click();
    EXPECT_TRUE(d->mmWhere->toPlainText().isEmpty());
    // With the list empty again, its hint to drop a column there can be seen.
    EXPECT_EQ(d->mmWhere->placeholderText(),
              QStringLiteral("ここに「カラム」をドラッグ＆ドロップして下さい。"));
    d->reject();
}

TEST_F(ColumnListSqlGenTest, KindsChangeTheLayoutAndTheChecksGuardUpdateAndDelete)
{
    auto d = dialog(QStringLiteral("DEPT"));
    EXPECT_EQ(d->lvColumns->topLevelItem(0)->text(0), QStringLiteral("DEPT"));
    // What each kind shows: the condition list, the sort list, check boxes on the columns, and the
    // note. Texts are plain char literals and are read as UTF-8 in the loop.
    const struct {
        int kind;
        bool where, orderBy, checks;
        const char* note;
    } layouts[] = {
        {sqlgen::skSelect, true, true, true,
         "SELECT文を作成します。出力カラム、表結合・並び順を指定して下さい。"},
        {sqlgen::skInsert, false, false, true, "INSERT文を作成します。挿入する列を指定して下さい。"},
        {sqlgen::skUpdate, true, false, true, "UPDATE文を作成します。更新する列と条件を指定して下さい。"},
        {sqlgen::skDelete, true, false, false, "DELETE文を作成します。削除条件を指定して下さい。"},
    };
    for (const auto& l : layouts) {
        d->SetQueryTypeIndex(l.kind);
        EXPECT_EQ(d->mmWhere->isVisible(), l.where) << l.kind;
        EXPECT_EQ(d->mmOrderBy->isVisible(), l.orderBy) << l.kind;
        EXPECT_EQ(d->btnSelectAll->isEnabled(), l.checks) << l.kind;
        // An invalid value means that the column has no check box at all, as opposed to one that
        // is not ticked.
        EXPECT_EQ(d->ColumnItem(0, QStringLiteral("LOC"))->data(0, Qt::CheckStateRole).isValid(), l.checks);
        EXPECT_EQ(d->lblNote->text(), QString::fromUtf8(l.note));
    }

    // Nothing checked: refused for every kind but DELETE.
    d->SetQueryTypeIndex(sqlgen::skInsert);
    messages.shown.clear();
    EXPECT_FALSE(d->CheckInput());
    // Fatal, because the next line reads the first message by index.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("列が選択されていません！")));

    // UPDATE without a condition: Yes goes back to the dialog, No builds without WHERE.
    d->SetQueryTypeIndex(sqlgen::skUpdate);
    // All columns are ticked, so the check for missing columns passes and only the question about
    // the missing condition is left.
    d->btnSelectAllClick();
    messages.shown.clear();
    messages.setAnswer(zelvar::platform::IDYES);
    // A marker text: if it is still there after OK, nothing was copied while the dialog stayed
    // open.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    d->btnOK->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(
        messages.shown[0].text.startsWith(QStringLiteral("表の「すべての行」が更新対象となります。")));
    // No is the answer that goes on: the statement is copied without WHERE, the dialog closes and
    // a last message reports the copy.
    messages.setAnswer(zelvar::platform::IDNO);
    d->btnOK->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(sqlGenerationTestFlat(QApplication::clipboard()->text()),
              QStringLiteral("UPDATE ") + q(QStringLiteral("DEPT")) +
                  QStringLiteral(" SET DEPTNO = :wn_deptno,DNAME = :wv_dname,LOC = :wv_loc"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("クリップボードにコピーしました。"));

    // DELETE needs no column; its question comes too.
    auto del = dialog(QStringLiteral("DEPT"));
    del->SetQueryTypeIndex(sqlgen::skDelete);
    messages.shown.clear();
    // Succeeds because the recorder still answers No from the step above; with Yes the check would
    // send the user back to the dialog.
    EXPECT_TRUE(del->CheckInput());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("表の「すべての行」が削除されます。")));
    EXPECT_EQ(sqlGenerationTestFlat(del->BuildStatement()),
              QStringLiteral("DELETE ") + q(QStringLiteral("DEPT")));
    // INSERT takes no condition lines.
    del->SetQueryTypeIndex(sqlgen::skInsert);
    // The column exists, so an empty list shows that the call was ignored for this kind.
    del->AddToWhere(del->ColumnItem(0, QStringLiteral("LOC")));
    EXPECT_TRUE(del->mmWhere->toPlainText().isEmpty());
}

TEST_F(ColumnListSqlGenTest, PlacementIsKeptAndTheRegisteredClassShowsTheDialog)
{
    {
        // The dialog is destroyed at the end of this block and its placement saved by then. The
        // file must not be opened earlier, or the values would be missing.
        auto d = dialog(QStringLiteral("DEPT"));
        d->setGeometry(40, 50, 700, 500);
    }
    auto ini = OpenConfigIni();
    // The defaults 0, 0 and true differ from the expected values, so a key that was not written
    // fails the test instead of passing by its default.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("SQLGen"), QStringLiteral("Width"), 0), 700);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("SQLGen"), QStringLiteral("Height"), 0), 500);
    EXPECT_FALSE(ini->ReadBool(QStringLiteral("SQLGen"), QStringLiteral("Maximized"), true));

    registerSQLGenerationDialog();
    QStringList shown;
    bool global = false;
    // Stands in for the modal run, so the test does not wait for a user. During the run
    // frmSQLGeneration must point to the dialog, and the width of 700 shows that the saved
    // placement was read. The returned 1 has to come back from showModal().
    auto old = setSQLGenerationRunner([&](TfrmSQLGeneration* d) {
        global = frmSQLGeneration == d;
        d->show();
        QApplication::processEvents();
        shown = d->Tables();
        EXPECT_EQ(d->width(), 700);
        return 1;
    });
    zelvar::shell::WindowArgs args;
    args.objectOwner = owner();
    args.objectName = QStringLiteral("EMP,DEPT");
    EXPECT_EQ(zelvar::shell::findWindowClass(QStringLiteral("TfrmSQLGeneration"))->showModal(args), 1);
    EXPECT_TRUE(global);
    // The global pointer must be null again once the run is over, or it would point to a dialog
    // that no longer serves anyone.
    EXPECT_EQ(frmSQLGeneration, nullptr);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("EMP"), QStringLiteral("DEPT")}));
    // Has to be put back before the test returns, because the runner refers to local variables of
    // this function.
    setSQLGenerationRunner(old);
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmSQLGeneration"));
}

// One table more than there are letters. Aliases are given from the last name to the first, so the
// last gets a, the second gets z and the first gets a1.
TEST_F(ColumnListSqlGenTest, TwentySevenTablesGiveTheFirstNamedTheAliasA1)
{
    QStringList names;
    // The same table may be named repeatedly; each mention counts as a table of its own with its
    // own alias.
    for (int i = 0; i < 27; ++i)
        names.append(QStringLiteral("DEPT"));
    auto d = dialog(names.join(QLatin1Char(',')));
    // Fatal, so that first() and last() are not called on an empty list.
    ASSERT_EQ(d->Aliases().size(), 27);
    EXPECT_EQ(d->Aliases().first(), QStringLiteral("a1"));
    EXPECT_EQ(d->Aliases().last(), QStringLiteral("a"));
    EXPECT_EQ(d->lvColumns->topLevelItem(0)->text(0), QStringLiteral("DEPT (a1)"));
}

} // namespace
