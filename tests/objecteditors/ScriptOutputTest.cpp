// The DDL script output dialog on the embedded server: the proposed names, the
// options by object type, the scripts and data files written (compared with stored
// files), the overwrite question and backups, a failed generator, a read-only logon
// and its opener.
#include "ScriptDialogsFixture.h"

#include "objecteditors/ScriptOutput.h"
#include "platform/IniFile.h"
#include "shell/WindowOpeners.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Each test puts one or more "type,name,owner" lines into the output dialog, sets its widgets and
// calls its click handlers directly. The outcome is then read from the widgets, from the files in
// the temporary script folder, from TELO.CFG and from the recorded message boxes. Because
// btnOKClick asks its questions and writes its files within the one call, the answer has to be set
// beforehand. Options that the dialog should open with are likewise set before dialog() is called,
// since the fixture resets them for each test.
class ScriptOutputTest : public ScriptDialogsFixture {
protected:
    std::unique_ptr<TfrmScriptOutput> dialog(const QStringList& objects)
    {
        // SetObjectList gets the address of this list, so it is a member that outlives the
        // returned dialog. A second call replaces the contents that an earlier dialog was pointed
        // at.
        objects_ = objects;
        auto d = std::make_unique<TfrmScriptOutput>();
        d->SetObjectList(&objects_);
        d->SetOwnerName(owner());
        d->show();
        // Handles what show() queued, so that the tests look at a dialog that has finished
        // opening.
        QApplication::processEvents();
        return d;
    }
    QString line(int type, const QString& name) const
    {
        // Type 0 and SO_ORDERS for an owner APP give "0,SO_ORDERS,APP". The name and the owner are
        // filled in by one arg call, so a "%" in the name cannot be taken for a place marker.
        return QStringLiteral("%1,%2,%3").arg(type).arg(name, owner());
    }
    void ordersTable()
    {
        // One row holds Japanese text, so multi-byte characters must reach the file whole. The
        // other holds "&", which SQL*Plus takes as the start of a substitution variable.
        table(QStringLiteral("SO_ORDERS"), QStringLiteral("ID NUMBER(5) NOT NULL, ITEM VARCHAR2(20)"),
              {QStringLiteral("1, 'ペン'"), QStringLiteral("2, 'A&B'")});
    }
    QStringList objects_;
};

TEST_F(ScriptOutputTest, OneTableWithItsRowsAndBothAddOnsInTheScript)
{
    ordersTable();
    OptOutputData = OptAddDefOff = OptAddCommit = true;
    auto d = dialog({line(0, QStringLiteral("SO_ORDERS"))});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("スクリプトの出力 - SO_ORDERS"));
    // The proposal is folder, owner, "_", object name and extension: an owner APP gives
    // APP_SO_ORDERS.SQL in the script folder.
    const QString script = OptSqlFolder + owner() + QStringLiteral("_SO_ORDERS.SQL");
    EXPECT_EQ(d->InpScriptName->text(), script);
    EXPECT_TRUE(d->gbOutputOption->isVisible());
    EXPECT_EQ(d->pgOptions->currentWidget(), d->tabOutTable);
    EXPECT_TRUE(d->cbOutputData->isChecked());
    EXPECT_TRUE(d->rbAddScript->isChecked());
    // The rows go into the script itself, so there is no second file to name.
    EXPECT_FALSE(d->InpDataFileName->isEnabled());

    messages.setAnswer(IDYES); // the missing script folder is made
    d->btnOKClick();
    EXPECT_FALSE(d->isVisible());
    expectGolden(script, QStringLiteral("table_with_data.sql"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("スクリプトをファイルに出力しました。"));
    auto ini = OpenConfigIni();
    // The default passed here is false, so true can only have been read from the file that OK
    // wrote.
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("DefOutput"), QStringLiteral("OutputData"), false));
}

TEST_F(ScriptOutputTest, SeveralObjectsGoIntoScript1InListOrder)
{
    for (const char* name : {"SO_P1", "SO_P2", "SO_P3"})
        sql(QStringLiteral("CREATE OR REPLACE PROCEDURE %1 IS\nBEGIN\n  NULL;\nEND;")
                .arg(QLatin1String(name)));
    // The list order 3, 1, 2 differs from both the order of creation and that of the names, so the
    // stored file shows which order was followed.
    auto d = dialog({line(6, QStringLiteral("SO_P3")), line(6, QStringLiteral("SO_P1")),
                     line(6, QStringLiteral("SO_P2"))});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("スクリプトの出力 - SCRIPT1"));
    const QString script = OptSqlFolder + owner() + QStringLiteral("_SCRIPT1.SQL");
    EXPECT_EQ(d->InpScriptName->text(), script);
    EXPECT_TRUE(d->gbOutputOption->isVisible());
    EXPECT_FALSE(d->pgOptions->isVisible());
    messages.setAnswer(IDYES);
    d->btnOKClick();
    expectGolden(script, QStringLiteral("three_procedures.sql"));
}

TEST_F(ScriptOutputTest, RowsInASeparateFileWithOverwriteQuestionAndBackups)
{
    ordersTable();
    // With the folder in place, the overwrite question is the one that IDNO below answers.
    QDir().mkpath(OptSqlFolder);
    const QString script = OptSqlFolder + owner() + QStringLiteral("_SO_ORDERS.SQL");
    const QString data = OptSqlFolder + owner() + QStringLiteral("_SO_ORDERS_DAT.SQL");
    ASSERT_TRUE(writeFile(script, "old script\r\n"));
    auto d = dialog({line(0, QStringLiteral("SO_ORDERS"))});
    d->cbOutputData->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called by hand after each change of a
    // box or radio button.
    d->cbOutputDataClick();
    d->rbFileOut->setChecked(true);
    d->rbAddScriptClick();
    EXPECT_EQ(d->InpDataFileName->text(), data);

    // No to the overwrite question: nothing written.
    messages.setAnswer(IDNO);
    d->btnOKClick();
    // The dialog stays open after No, which lets the second attempt below use the same settings.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(readFile(script), QByteArray("old script\r\n"));
    EXPECT_FALSE(QFileInfo::exists(data));

    messages.shown.clear();
    messages.setAnswer(IDYES);
    d->btnOKClick();
    EXPECT_FALSE(d->isVisible());
    // The script that was there before is kept under the added suffix ".~1~".
    EXPECT_EQ(readFile(script + QStringLiteral(".~1~")), QByteArray("old script\r\n"));
    EXPECT_FALSE(textOf(script).contains(QStringLiteral("INSERT")));
    expectGolden(data, QStringLiteral("separate_data.sql"));
    // The message about the data file comes last, after the script has been dealt with.
    EXPECT_EQ(shownTexts().last(), QStringLiteral("データ ( INSERT文 ) をファイルに出力しました。"));
}

TEST_F(ScriptOutputTest, DataFileNamesAreDerivedFromTheScriptName)
{
    // Pairs of a script name and its data file name. The base name ends at the first dot while the
    // last extension is kept, so A.B.SQL gives A_DAT.SQL; a name without extension gets .SQL, and
    // one without a folder is put into the script folder.
    const QString cases[][2] = {
        {QStringLiteral("/x/APP_ORDERS.SQL"), QStringLiteral("/x/APP_ORDERS_DAT.SQL")},
        {QStringLiteral("/x/A.B.SQL"), QStringLiteral("/x/A_DAT.SQL")},
        {QStringLiteral("/x/NOEXT"), QStringLiteral("/x/NOEXT_DAT.SQL")},
        {QStringLiteral("BARE.TXT"), OptSqlFolder + QStringLiteral("BARE_DAT.TXT")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmScriptOutput::DataFileNameOf(c[0]), c[1]);

    ordersTable();
    auto d = dialog({line(0, QStringLiteral("SO_ORDERS"))});
    d->cbOutputData->setChecked(true);
    d->cbOutputDataClick();
    d->rbFileOut->setChecked(true);
    d->rbAddScriptClick();
    d->InpDataFileName->setText(QStringLiteral("/elsewhere/X.SQL"));
    d->cbOutputData->setChecked(false);
    d->cbOutputDataClick();
    // Switching the rows off drops a name typed by hand. Switching them on again derives it anew
    // from the script name of that moment, here NEW.SQL.
    EXPECT_TRUE(d->InpDataFileName->text().isEmpty());
    EXPECT_FALSE(d->rbFileOut->isEnabled());
    d->InpScriptName->setText(QStringLiteral("/y/NEW.SQL"));
    d->cbOutputData->setChecked(true);
    d->cbOutputDataClick();
    d->rbFileOut->setChecked(true);
    d->rbAddScriptClick();
    EXPECT_EQ(d->InpDataFileName->text(), QStringLiteral("/y/NEW_DAT.SQL"));
}

TEST_F(ScriptOutputTest, TypesWithoutAGeneratorWriteNothingAndClose)
{
    struct Case {
        // The type code as it stands in the object line, and whether the option group shows for
        // it.
        int type;
        bool groupShown;
    };
    for (const Case& c : {Case{16, true}, Case{4, false}}) {
        messages.shown.clear();
        auto d = dialog({line(c.type, QStringLiteral("SO_NOTHING"))});
        EXPECT_EQ(d->gbOutputOption->isVisible(), c.groupShown) << c.type;
        if (c.groupShown) {
            EXPECT_TRUE(d->cbAddGrant->isVisible());
            EXPECT_FALSE(d->pgOptions->isVisible());
        }
        // The first round stores AddGrant as true and the second must store false over it, so the
        // value read at the end of a round is the one written in that round.
        d->cbAddGrant->setChecked(c.type == 16);
        messages.setAnswer(IDYES);
        d->btnOKClick();
        EXPECT_FALSE(d->isVisible()) << c.type;
        EXPECT_FALSE(QFileInfo::exists(d->InpScriptName->text())) << c.type;
        for (const QString& t : shownTexts())
            EXPECT_FALSE(t.contains(QStringLiteral("出力しました"))) << c.type;
        EXPECT_EQ(OpenConfigIni()->ReadBool(QStringLiteral("DefOutput"), QStringLiteral("AddGrant"), false),
                  c.type == 16);
    }
}

TEST_F(ScriptOutputTest, AFailedTableReadStopsWithAMessageAndWritesNothing)
{
    // An existing folder keeps the question about making it out of the way, so no answer needs to
    // be set.
    QDir().mkpath(OptSqlFolder);
    auto d = dialog({line(0, QStringLiteral("SO_NO_SUCH_TABLE"))});
    d->btnOKClick();
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text,
              owner() + QStringLiteral(".SO_NO_SUCH_TABLE 定義情報の取得に失敗しました！"));
    EXPECT_FALSE(QFileInfo::exists(d->InpScriptName->text()));
    // A failed run leaves the options unsaved: TELO.CFG, which lies in the temporary folder, is
    // not even created.
    EXPECT_FALSE(QFileInfo::exists(ConfigFileName));
}

TEST_F(ScriptOutputTest, AReadOnlyLogonCannotChangeTheDataBox)
{
    ordersTable();
    // Set before the dialog is made; the box still shows the stored choice, only disabled.
    ReadOnlyLogon = true;
    OptOutputData = true;
    auto d = dialog({line(0, QStringLiteral("SO_ORDERS"))});
    EXPECT_TRUE(d->cbOutputData->isChecked());
    EXPECT_FALSE(d->cbOutputData->isEnabled());
}

TEST_F(ScriptOutputTest, TheOpenerGivesTheObjectList)
{
    ordersTable();
    zelvar::objecteditors::registerScriptOutputDialog();
    QString proposed;
    // Runs in place of the modal loop. The proposed name is copied here, while the dialog still
    // exists.
    onShow = [&](QWidget* w) {
        w->show();
        proposed = static_cast<TfrmScriptOutput*>(w)->InpScriptName->text();
        return 2;
    };
    zelvar::shell::WindowArgs args;
    args.lines = QStringList{line(0, QStringLiteral("SO_ORDERS"))};
    args.objectOwner = owner();
    zelvar::shell::findWindowClass(QStringLiteral("TfrmScriptOutput"))->showModal(args);
    EXPECT_EQ(proposed, OptSqlFolder + owner() + QStringLiteral("_SO_ORDERS.SQL"));
    EXPECT_EQ(frmScriptOutput, nullptr);
    // The class was registered under its name for the whole process, so it is taken out again for
    // the tests that follow.
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmScriptOutput"));
}

} // namespace
