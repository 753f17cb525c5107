// The options dialog: its checks, OK/Apply/Cancel, what it saves to TELO.CFG, the
// start-up entry, the apply sequence on the main window, and the start-up, general
// and editor pages.
#include "MainFormFixture.h"
#include <functional>

#include "shell/ClipboardHistory.h"
#include "shell/IdleLock.h"
#include "shell/Setup.h"
#include "shell/SetupPageEditor.h"
#include "shell/SetupPagesBasic.h"

#include "components/DecorControls.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;
using zelvar::shell::editorElementColor;
using zelvar::shell::setEditorElementColor;

namespace {

// Opens the options dialog on a chosen page, works its controls by object name and checks what OK,
// Apply and Cancel do to the options, to TELO.CFG and to the main window. Edits live in the
// dialog's controls, and in the sample editor on the editor page, until OK or Apply stores them;
// the editor page's defaults button is the exception and changes the shared settings at once. The
// options are global variables, so SetUp() keeps their values and points the folders into a
// temporary place, and TearDown() puts them back after the dialog is gone. Messages are recorded
// instead of shown, which lets a test count them and prepare the answer.
class SetupDialogTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // The start-up entry is written below this folder, so the tests leave the autostart folder
        // of the person running them alone.
        qputenv("XDG_CONFIG_HOME", tmp.file("config").toUtf8());
        saved.clipboard = OptClipboardViewer;
        saved.autoLock = OptAutoLock;
        saved.shutdown = OptShutdownTime;
        saved.exeStartup = OptExeStartup;
        saved.macro = OptMacroFolder;
        saved.sqlVariable = OptSqlVariable;
        saved.loadDatabase = OptLoadDatabase;
        // The folders and the definition file the checks look for exist, as in a program
        // folder after its first start.
        saved.outputPaths = {OptOutFolder, OptSqlFolder, OptDefFolder, OptFavoritesFolder, OptDefFile};
        saved.showBmp = OptShowBmp;
        OptOutFolder = tmp.file("out");
        OptSqlFolder = tmp.file("sql");
        OptDefFolder = tmp.file("def");
        OptFavoritesFolder = tmp.file("favorites");
        OptDefFile = tmp.file("Default.def");
        OptShowBmp = false;
        for (const QString& folder :
             {OptMacroFolder, OptOutFolder, OptSqlFolder, OptDefFolder, OptFavoritesFolder})
            QDir().mkpath(folder);
        QFile def(OptDefFile);
        // Opening for writing is enough to create the empty file; its contents are not used.
        def.open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        // The dialog was built on the main window, so it is destroyed before the base class takes
        // that window down.
        dialog.reset();
        OptClipboardViewer = saved.clipboard;
        // Joins or leaves the clipboard chain according to the option just restored, because
        // setting the variable alone has no effect on the chain.
        zelvar::shell::HookClipboardViewer();
        OptAutoLock = saved.autoLock;
        OptShutdownTime = saved.shutdown;
        zelvar::shell::SetAutoLock(false);
        OptExeStartup = saved.exeStartup;
        OptMacroFolder = saved.macro;
        OptSqlVariable = saved.sqlVariable;
        OptLoadDatabase = saved.loadDatabase;
        // value() returns an empty string for a missing index, so this also works if SetUp() ended
        // before the list was filled. The indexes follow the order in which SetUp() filled it.
        OptOutFolder = saved.outputPaths.value(0);
        OptSqlFolder = saved.outputPaths.value(1);
        OptDefFolder = saved.outputPaths.value(2);
        OptFavoritesFolder = saved.outputPaths.value(3);
        OptDefFile = saved.outputPaths.value(4);
        OptShowBmp = saved.showBmp;
        // The logon options are not kept in the saved values; they go back to the empty logon with
        // mode Normal.
        OptLoadUserName.clear();
        OptLoadPassword.clear();
        OptLoadServerName.clear();
        OptLoadAuthentMode = QStringLiteral("Normal");
        OptLoadReadOnly = false;
        qunsetenv("XDG_CONFIG_HOME");
        MainFormFixture::TearDown();
    }

public:
    // Builds the dialog without showing it, since buttons can be clicked while hidden. The new
    // dialog is complete before the assignment destroys the previous one. These helpers are public
    // because the change functions in a case table reach them through a reference to the base
    // fixture, which protected access would refuse.
    TfrmSetup& open(int page)
    {
        dialog = std::make_unique<TfrmSetup>(frmMain, page);
        return *dialog;
    }
    // A wrong name is reported by EXPECT_NE, as ASSERT macros cannot be used in a function that
    // returns a value; the caller then gets null.
    template <typename T> T* find(const char* name)
    {
        T* w = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void setText(const char* name, const QString& text)
    {
        auto* e = find<QLineEdit>(name);
        // setText() sends textChanged but not textEdited, so code that listens for typing alone
        // would not notice this change.
        e->setText(text);
    }
    // A missing settings file reads as empty, which lets a comparison of before and after work
    // without a first save.
    QByteArray config() const
    {
        QFile f(ConfigFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lines of the settings file that differ between two versions of it.
    static QStringList changedLines(const QByteArray& before, const QByteArray& after)
    {
        const QList<QByteArray> a = before.split('\n'), b = after.split('\n');
        QStringList changed;
        // Lines are compared by position, so an added or removed line would shift all that follow.
        // A differing count is therefore returned as one text that matches none of the expected
        // lines.
        if (a.size() != b.size()) return {QStringLiteral("line count %1 -> %2").arg(a.size()).arg(b.size())};
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) changed << QString::fromLatin1(b[i]).trimmed();
        return changed;
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& m : messages.shown)
            texts << m.text;
        return texts;
    }

    struct {
        bool clipboard, autoLock, exeStartup, loadDatabase, showBmp;
        int shutdown;
        QString macro, sqlVariable;
        QStringList outputPaths;
    } saved;
    std::unique_ptr<TfrmSetup> dialog;
};

// --- The frame -------------------------------------------------------------------------------

TEST_F(SetupDialogTest, OkWithNothingChangedSavesNothingAndStillFollowsTheClipboardOption)
{
    const QByteArray before = config();
    // The option is on while the program has not joined the chain; OK has to bring the two into
    // line even though no control was touched.
    OptClipboardViewer = true;
    ASSERT_FALSE(zelvar::shell::ClipboardViewerJoined());
    open(1);
    EXPECT_FALSE(dialog->btnAPPLY->isEnabled());
    dialog->btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // An OK without changes leaves the settings file as it was, byte for byte.
    EXPECT_EQ(config(), before);
    EXPECT_TRUE(zelvar::shell::ClipboardViewerJoined());
    EXPECT_TRUE(messages.shown.isEmpty()) << messageTexts().join("|").toStdString();
}

TEST_F(SetupDialogTest, EveryOptionsCommandOpensItsPage)
{
    zelvar::shell::registerSetupDialog();
    registered << "TfrmSetup";
    for (int page : {1, 4, 7, 13}) {
        int shown = 0;
        QString caption;
        // ShowOptionsDialog() returns only when the dialog is closed. The timer fires inside the
        // dialog's own event loop, reads the page and caption there and presses OK.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* setup = dynamic_cast<TfrmSetup*>(d);
            ASSERT_NE(setup, nullptr);
            shown = setup->ActivePage();
            caption = setup->gbxLeftTop->Caption();
            setup->btnOK->click();
        });
        EXPECT_EQ(form().ShowOptionsDialog(page), 1);
        EXPECT_EQ(shown, page);
        EXPECT_EQ(caption, TfrmSetup::PageCaption(page));
    }
    QTimer::singleShot(
        0, [] { static_cast<TfrmSetup*>(QApplication::activeModalWidget())->btnCancel->click(); });
    // Cancel gives 0, against the 1 that OK gives above.
    EXPECT_EQ(form().ShowOptionsDialog(2), 0);
}

TEST_F(SetupDialogTest, TreeSelectionShowsThePageAndItsCaption)
{
    open(2);
    // Tree positions count from 0 and pages from 1, so the item at index 3 is page 4.
    dialog->EnvironmentTree->setCurrentItem(dialog->EnvironmentTree->topLevelItem(3));
    EXPECT_EQ(dialog->ActivePage(), 4);
    EXPECT_EQ(dialog->gbxLeftTop->Caption(), "エディタ設定");
    // There is no page 14; the call is ignored and page 4 stays in front.
    dialog->ShowPage(14);
    EXPECT_EQ(dialog->ActivePage(), 4);
}

TEST_F(SetupDialogTest, AMissingFolderIsOfferedOnTheFirstOkAndPassesOnTheSecond)
{
    // Yes means that the missing folder is to be created when the dialog asks.
    messages.setAnswer(zelvar::platform::IDYES);
    const QString folder = tmp.file("prog/NEWMACRO");
    open(1);
    setText("InpMacroFolder", folder);
    dialog->btnOK->click();
    // The first OK creates the folder but neither closes the dialog nor stores the option. It
    // moves from page 1 to page 2, where the field is, so the user can look at it again.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->ActivePage(), 2);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "フォルダ [マクロ] は存在しません。新規に作成しますか？");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_NE(OptMacroFolder, folder);

    dialog->btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(OptMacroFolder, folder);
    // Still the one message from the first OK: the folder exists now, so the second check has
    // nothing to ask.
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(SetupDialogTest, EmptyFieldsFailInOrderOnTheirPage)
{
    struct Case {
        const char* field;
        bool instantClient;
        QString message;
    };
    // Each row empties one field and expects the message for it. An empty ORACLE_HOME is tested
    // with the instant client switched on, because its message applies to that client.
    const Case cases[] = {
        {"InpMacroFolder", false, "マクロ･フォルダ が設定されていません！"},
        {"InpOracleHome", true, "インスタント クライアントを使用する場合は、ORACLE_HOMEの設定は必須です！"},
        {"InpExplanTable", false, "実行計画テーブル が設定されていません！"},
        {"InpStatementId", false, "実行計画ステートメントＩＤ が設定されていません！"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        open(1);
        // A field can receive the keyboard focus only in a visible window, so this test shows the
        // dialog.
        dialog->show();
        find<QCheckBox>("cbInstantClient")->setChecked(c.instantClient);
        setText(c.field, QString());
        dialog->btnOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted) << c.field;
        EXPECT_EQ(dialog->ActivePage(), 2) << c.field;
        ASSERT_EQ(messages.shown.size(), 1) << c.field;
        EXPECT_EQ(messages.shown[0].text, c.message);
        // Showing and activating the window is finished by events; before they are handled
        // focusWidget() may not name the field yet.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>(c.field)) << c.field;
        dialog->hide();
    }
}

TEST_F(SetupDialogTest, ApplyStoresAndSavesAndCancelKeepsWhatApplyDid)
{
    open(2);
    setText("InpSQLVariable", "wApplied");
    ASSERT_TRUE(dialog->btnAPPLY->isEnabled());
    dialog->btnAPPLY->click();
    EXPECT_FALSE(dialog->btnAPPLY->isEnabled());
    EXPECT_TRUE(dialog->isVisible() || dialog->result() != QDialog::Accepted);
    EXPECT_EQ(OptSqlVariable, "wApplied");
    // Apply writes the file at once, without waiting for the dialog to close.
    EXPECT_TRUE(config().contains("SQLVariable=wApplied"));

    setText("InpSQLVariable", "wCancelled");
    // Cancel drops the edit made after Apply but does not undo Apply itself, neither in the
    // variable nor in the file.
    dialog->btnCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(OptSqlVariable, "wApplied");
    EXPECT_TRUE(config().contains("SQLVariable=wApplied"));
}

// A changed value of a page is saved, and the rest of TELO.CFG stays byte for byte.
TEST_F(SetupDialogTest, AChangedValueIsTheOnlyChangeInTheSettingsFile)
{
    // A first save writes every section the dialog owns.
    open(2);
    // Two clicks leave the value as it was but still count as a change, so OK saves. Without this
    // first save, later cases would show new sections in addition to their own line.
    find<QCheckBox>("cbDropError")->click();
    find<QCheckBox>("cbDropError")->click();
    dialog->btnOK->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    struct Case {
        int page;
        std::function<void(SetupDialogTest&)> change;
        QString line;
    };
    // The expected text is the beginning of the one line that may differ. The log-off type is
    // stored as its list index, 2 for 2, while the editor page counts from 1, so index 2 becomes
    // TeloPage=3.
    const Case cases[] = {
        {1, [](SetupDialogTest& t) { t.find<QCheckBox>("cbxShowSplashlogo")->click(); }, "ShowSplashlogo="},
        {2, [](SetupDialogTest& t) { t.find<QCheckBox>("cbDropError")->click(); }, "DropError="},
        {2, [](SetupDialogTest& t) { t.find<QComboBox>("cmbLogOffType")->setCurrentIndex(2); },
         "LogOffType=2"},
        {4, [](SetupDialogTest& t) { t.find<QCheckBox>("cbFreeCaret")->click(); }, "Property"},
        {4, [](SetupDialogTest& t) { t.find<QComboBox>("InpTeloPage")->setCurrentIndex(2); }, "TeloPage=3"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, because the file already contains the changes of the cases
        // before it.
        const QByteArray before = config();
        open(c.page);
        c.change(*this);
        dialog->btnOK->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        const QStringList changed = changedLines(before, config());
        ASSERT_EQ(changed.size(), 1) << c.line.toStdString() << ": " << changed.join(" | ").toStdString();
        EXPECT_TRUE(changed[0].startsWith(c.line)) << changed[0].toStdString();
    }
}

// --- The start-up page -------------------------------------------------------------------------

TEST_F(SetupDialogTest, LogonUncheckedStoresAnEmptyLogonWithNormal)
{
    OptLoadDatabase = true;
    OptLoadUserName = "SCOTT";
    OptLoadPassword = "TIGER";
    OptLoadServerName = "ORCL";
    OptLoadAuthentMode = "SYSDBA";
    OptLoadReadOnly = true;
    open(1);
    EXPECT_TRUE(find<QLineEdit>("InpUserName")->isEnabled());
    // Unchecking locks the logon fields, and storing then empties user, password and server and
    // resets mode and read-only, whatever the fields still showed.
    find<QCheckBox>("cbLoadDatabase")->click();
    EXPECT_FALSE(find<QLineEdit>("InpUserName")->isEnabled());
    dialog->btnOK->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(OptLoadDatabase);
    EXPECT_EQ(OptLoadUserName, "");
    EXPECT_EQ(OptLoadPassword, "");
    EXPECT_EQ(OptLoadServerName, "");
    EXPECT_EQ(OptLoadAuthentMode, "Normal");
    EXPECT_FALSE(OptLoadReadOnly);
    // What was saved reads back as the empty logon.
    OptLoadAuthentMode = "SYSDBA";
    // Wrong values are put in first, so the empty logon found after loading must have come from
    // the file.
    OptLoadUserName = "X";
    LoadStartupSettings();
    EXPECT_EQ(OptLoadAuthentMode, "Normal");
    EXPECT_EQ(OptLoadUserName, "");
    EXPECT_FALSE(config().contains("SCOTT"));
}

TEST_F(SetupDialogTest, AStoredModeOutsideTheListIsStoredAsNormal)
{
    OptLoadDatabase = true;
    OptLoadUserName = "SCOTT";
    OptLoadAuthentMode = "SYSASM";
    open(1);
    // SYSASM is not among the choices, so the box has no current item, and storing falls back to
    // Normal instead of keeping the unknown text.
    EXPECT_EQ(find<QComboBox>("cmbAuthentMode")->currentIndex(), -1);
    // The click gives the dialog a change to store; with nothing changed, OK would leave the old
    // mode in place.
    find<QCheckBox>("cbReadOnly")->click();
    dialog->btnOK->click();
    EXPECT_EQ(OptLoadAuthentMode, "Normal");
    EXPECT_EQ(OptLoadUserName, "SCOTT");
    EXPECT_TRUE(OptLoadReadOnly);
}

TEST_F(SetupDialogTest, TheStartupEntryFollowsTheStoredValueAcrossShowings)
{
    const QString entry = zelvar::shell::startupShortcutPath();
    EXPECT_TRUE(entry.startsWith(tmp.file("config/autostart/"))) << entry.toStdString();
    OptExeStartup = false;

    // On and off again in one showing: no entry.
    open(1);
    // The final state decides, not the number of clicks: on and off again ends where the option
    // started, so no entry is written.
    find<QCheckBox>("cbxExeStartup")->click();
    find<QCheckBox>("cbxExeStartup")->click();
    dialog->btnOK->click();
    EXPECT_FALSE(QFile::exists(entry));

    open(1);
    find<QCheckBox>("cbxExeStartup")->click();
    dialog->btnOK->click();
    ASSERT_TRUE(QFile::exists(entry));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The program path is quoted in the entry, so that a blank in a folder name does not split it.
    EXPECT_TRUE(f.readAll().contains(("Exec=\"" + tmp.file("prog/Telo32") + "\"").toUtf8()));
    f.close();
    EXPECT_TRUE(OptExeStartup);

    open(1);
    EXPECT_TRUE(find<QCheckBox>("cbxExeStartup")->isChecked());
    find<QCheckBox>("cbxExeStartup")->click();
    dialog->btnOK->click();
    // Unchecking removes the file as well as the option, so the desktop and the settings agree.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(OptExeStartup);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(SetupDialogTest, AnEntryThatCannotBeWrittenKeepsTheTaskBarAndTheDialogOpen)
{
    // A file where the autostart folder should be: the entry cannot be written.
    QDir().mkpath(tmp.file("config"));
    QFile blocker(tmp.file("config/autostart"));
    // A plain file occupies the folder's name, so the folder cannot be created and writing the
    // entry fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OptExeStartup = false;
    OptShowTaskBar = true;
    form().CreateTaskBar();
    ASSERT_NE(form().TaskBar, nullptr);

    open(1);
    // Marks the task bar for rebuilding. The failing entry has to stop the apply sequence before
    // the bar is touched, so the bar is still there afterwards.
    dialog->SetupState().TaskBarChanged = true;
    find<QCheckBox>("cbxExeStartup")->click();
    dialog->btnOK->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_NE(form().TaskBar, nullptr);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "リンクの作成に失敗しました！");
    // The option keeps its old value and Apply stays enabled, so the change is still pending and
    // can be tried again.
    EXPECT_FALSE(OptExeStartup);
    EXPECT_TRUE(dialog->btnAPPLY->isEnabled());
}

TEST_F(SetupDialogTest, TheIdleLockIsReArmedWithTheNewTime)
{
    OptAutoLock = false;
    // Disarms any running lock, so the armed timer found after OK comes from the dialog.
    zelvar::shell::SetAutoLock(false);
    open(1);
    EXPECT_FALSE(find<QSpinBox>("seAutoShutdown")->isEnabled());
    find<QCheckBox>("cbAutoShutdown")->click();
    EXPECT_TRUE(find<QSpinBox>("seAutoShutdown")->isEnabled());
    find<QSpinBox>("seAutoShutdown")->setValue(3);
    dialog->btnOK->click();
    EXPECT_TRUE(OptAutoLock);
    EXPECT_TRUE(zelvar::shell::AutoLockArmed());
    ASSERT_NE(zelvar::shell::IdleTimer(), nullptr);
    // The box counts minutes and the timer milliseconds: 3 becomes 180000.
    EXPECT_EQ(zelvar::shell::IdleTimer()->interval(), 3 * 60 * 1000);
}

// --- The general page ------------------------------------------------------------------------

TEST_F(SetupDialogTest, WarningsComeFromClicksOnlyNeverFromLoading)
{
    const bool invalid = OptShowInvalid, newest = OptAlwaysNewest, recycle = OptUseRecyclebin,
               multi = OptMultiSession;
    // These four values are the ones that would bring up a warning if the user clicked to them;
    // loading them into the page must stay silent.
    OptShowInvalid = true;
    OptAlwaysNewest = true;
    OptUseRecyclebin = false;
    OptMultiSession = true;
    open(2);
    EXPECT_TRUE(messages.shown.isEmpty());
    // Restored before the dialog is opened again, so the click cases start from the usual options.
    OptShowInvalid = invalid;
    OptAlwaysNewest = newest;
    OptUseRecyclebin = recycle;
    OptMultiSession = multi;

    const QString slow =
        "ここをチェックするとリストの表示が遅くなります！\r\n\r\n通常は､チェックを外すことをお奨めします。";
    const QString recycleText = "チェックを外すと、削除したテーブルを復元することができなくなります！\r\n\r\n"
                                "通常は､チェックすることを強くお奨めします。";
    struct Case {
        const char* box;
        bool to;
        QString message; // empty: none
    };
    // The warnings depend on the direction: the slow lists warn when switched on, the recycle bin
    // when switched off, and the opposite click is silent.
    const Case cases[] = {
        {"cbShowInvalid", true, slow},
        {"cbShowInvalid", false, {}},
        {"cbAlwaysNewest", true, slow},
        {"cbUseRecyclebin", true, {}},
        {"cbUseRecyclebin", false, recycleText},
        {"cbMultiSession", true, "この機能は、現在のバージョンではご使用になれません！"},
    };
    open(2);
    for (const Case& c : cases) {
        auto* box = find<QCheckBox>(c.box);
        // setChecked() sends toggled but not clicked. It puts the box in the opposite state, and
        // the real click then moves it to the wanted one.
        box->setChecked(!c.to);
        messages.shown.clear();
        box->click();
        EXPECT_EQ(messageTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.box;
    }
}

// --- The editor page -------------------------------------------------------------------------

TEST_F(SetupDialogTest, FontListHoldsFixedPitchFontsAndSizesFollowTheFontRules)
{
    const QStringList fonts = zelvar::shell::fixedPitchFontNames();
    for (const QString& f : fonts) {
        EXPECT_TRUE(QFontDatabase::isFixedPitch(f)) << f.toStdString();
        // A leading @ marks the variant of a font for vertical writing, which is of no use in the
        // editor.
        EXPECT_FALSE(f.contains('@'));
        EXPECT_NE(f, "Courier New");
    }
    // The two old screen fonts have fixed size lists of their own; a scalable font gets the
    // general list of 16 sizes.
    EXPECT_EQ(zelvar::shell::editorFontSizes("FixedSys"), QStringList{"14"});
    EXPECT_EQ(zelvar::shell::editorFontSizes("Terminal"), (QStringList{"4", "5", "6", "9", "10"}));
    EXPECT_EQ(zelvar::shell::editorFontSizes("Noto Sans Mono CJK JP").size(), 16);
}

TEST_F(SetupDialogTest, ASizeNotListedSelectsNothingAndEnterSetsTypedSizes)
{
    QFont font = form().EditorProp->font();
    font.setPointSize(13);
    form().EditorProp->setFont(font);
    open(4);
    auto* sizes = find<QListWidget>("SizeList");
    auto* input = find<QLineEdit>("InpSize");
    // 13 is not in the size list, so no row is current and the input shows 9, while the sample
    // keeps the real size.
    EXPECT_EQ(sizes->currentRow(), -1);
    EXPECT_EQ(input->text(), "9");
    auto* sample = find<TEditorEx>("Samples");
    auto enter = [&](const QString& text) {
        input->setText(text);
        // The key is sent straight to the field, because the hidden dialog cannot be typed into.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(input, &press);
    };
    enter("");
    EXPECT_EQ(sample->Settings().Font.pointSize(), 13);
    enter("abc");
    EXPECT_EQ(sample->Settings().Font.pointSize(), 13);
    // One message after two attempts: the empty input was passed over in silence and "abc" was
    // refused.
    ASSERT_EQ(messages.shown.size(), 1);
    enter("15");
    EXPECT_EQ(sample->Settings().Font.pointSize(), 15);
    // The list depends on the fonts installed on the machine, so the row is tested only where it
    // exists.
    if (sizes->count() > 4) {
        sizes->setCurrentRow(4);
        EXPECT_EQ(input->text(), "12");
        EXPECT_EQ(sample->Settings().Font.pointSize(), 12);
        EXPECT_TRUE(dialog->btnAPPLY->isEnabled());
    }
    dialog->btnCancel->click();
    // The typed and chosen sizes went to the sample alone, so Cancel leaves the shared font at 13.
    EXPECT_EQ(form().EditorProp->font().pointSize(), 13);
}

TEST_F(SetupDialogTest, TheBackgroundColoursTheTextKindsAndHitsTogether)
{
    // A settings object of its own, so the main window's editor settings are not touched by the
    // colours tried here.
    TEditorExProp prop;
    const QColor navy(0x12, 0x34, 0x56);
    // Element 0 is the editor background. One call must also reach the background of each text
    // kind and of the search hits, or old coloured boxes would remain behind the words.
    setEditorElementColor(prop, 0, navy);
    EXPECT_EQ(prop.Settings().View.Color, navy);
    EXPECT_EQ(prop.Settings().View.Comment.BkColor, navy);
    EXPECT_EQ(prop.Settings().View.Bracket.BkColor, navy);
    EXPECT_EQ(prop.Settings().View.Reserve.BkColor, navy);
    EXPECT_EQ(prop.ExMarks().Hit().BkColor, navy);
    // Every text kind takes it: eleven backgrounds with the editor's own.
    const TEditorView& v = prop.Settings().View;
    for (const TFountainColor* f : {&v.Ank, &v.DBCS, &v.Int, &v.Str, &v.Symbol, &v.Mail, &v.Url})
        EXPECT_EQ(f->BkColor, navy);
    EXPECT_EQ(editorElementColor(prop, 0), navy);
    // The selection keeps its own background.
    EXPECT_NE(prop.Settings().View.Select.BkColor, navy);
    // Elements with a colour of their own each read back what was set.
    for (int element = 1; element < 27; ++element) {
        // Gives each element a colour of its own within 0 to 255: element 1 is (9, 246, 7) and
        // element 26 is (234, 21, 7).
        const QColor c(element * 9, 255 - element * 9, 7);
        setEditorElementColor(prop, element, c);
        EXPECT_EQ(editorElementColor(prop, element), c) << element;
    }
    // Each keeps its own colour: none was overwritten by a later one.
    for (int element = 1; element < 27; ++element)
        EXPECT_EQ(editorElementColor(prop, element), QColor(element * 9, 255 - element * 9, 7)) << element;
    // Checks the fields directly, since reading back through the same mapping would not notice two
    // swapped elements. The red part divided by 9 gives the element: 36 is element 4, DBCS, and
    // 144 is element 16, the ruler mark.
    const TEditorSettings& st = prop.Settings();
    EXPECT_EQ(st.View.Ank.Color, QColor(9, 246, 7));
    EXPECT_EQ(st.View.DBCS.Color, QColor(36, 219, 7));
    EXPECT_EQ(st.View.Int.Color, QColor(45, 210, 7));
    EXPECT_EQ(st.View.Str.Color, QColor(81, 174, 7));
    EXPECT_EQ(st.View.Symbol.Color, QColor(90, 165, 7));
    EXPECT_EQ(st.Marks.Underline.Color, QColor(99, 156, 7));
    EXPECT_EQ(st.Marks.RetMark.Color, QColor(108, 147, 7));
    EXPECT_EQ(st.Marks.EofMark.Color, QColor(117, 138, 7));
    EXPECT_EQ(st.Ruler.MarkColor, QColor(144, 111, 7));
    // the URL and mail address elements, last in the list
    EXPECT_EQ(zelvar::shell::editorColorElements().value(25), QStringLiteral("ＵＲＬ"));
    EXPECT_EQ(zelvar::shell::editorColorElements().value(26), QStringLiteral("メールアドレス"));
    EXPECT_EQ(st.View.Url.Color, QColor(225, 30, 7));
    EXPECT_EQ(st.View.Mail.Color, QColor(234, 21, 7));
}

TEST_F(SetupDialogTest, ColourChangesShowInTheSampleAndReachOpenEditorsOnOk)
{
    registerFake("TfrmSQLEditor");
    addOperation("TfrmSQLEditor", "ApplySettings");
    form().NewSQLEditor(QString());
    ASSERT_EQ(childCount(), 1);
    auto* editor = dynamic_cast<FakeWindow*>(form().ClientArea->subWindowList().first());

    open(4);
    auto* elements = find<QComboBox>("cmbColor");
    ASSERT_EQ(elements->count(), 27);
    elements->setCurrentIndex(6); // SQL予約語
    // "既定値に戻す" of the colour button gives the element its default, red.
    setEditorElementColor(*form().EditorProp, 6, Qt::green);
    auto* button = dialog->findChild<QToolButton*>("btnEditorColor");
    ASSERT_NE(button, nullptr);
    button->menu()->actions().at(1)->trigger();
    auto* sample = find<TEditorEx>("Samples");
    EXPECT_EQ(sample->Settings().View.Reserve.Color, QColor(Qt::red));
    EXPECT_TRUE(dialog->btnAPPLY->isEnabled());
    // Open editors hear nothing while the change is only in the sample; ApplySettings reaches them
    // with OK.
    EXPECT_TRUE(editor->calls.isEmpty());
    dialog->btnOK->click();
    EXPECT_EQ(form().EditorProp->Settings().View.Reserve.Color, QColor(Qt::red));
    EXPECT_TRUE(editor->calls.contains("ApplySettings"));
}

TEST_F(SetupDialogTest, DefaultsResetTheSharedSettingsAtOnceAndCancelKeepsThem)
{
    TEditorSettings s = form().EditorProp->Settings();
    s.Caret.TabSpaceCount = 4;
    s.Caret.FreeCaret = true;
    s.View.Color = Qt::black;
    form().EditorProp->setSettings(s);
    open(4);
    EXPECT_TRUE(find<QCheckBox>("cbFreeCaret")->isChecked());
    find<QPushButton>("btnDefault")->click();
    // Read before OK or Apply is pressed: the button works directly on the shared settings, and
    // the controls are then filled from them again.
    EXPECT_EQ(form().EditorProp->Settings().Caret.TabSpaceCount, 8);
    EXPECT_FALSE(form().EditorProp->Settings().Caret.FreeCaret);
    EXPECT_FALSE(find<QCheckBox>("cbFreeCaret")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("cbBold")->isChecked());
    EXPECT_EQ(find<QComboBox>("cmbColor")->currentIndex(), 0);
    EXPECT_EQ(find<QComboBox>("InpTeloPage")->currentIndex(), 0);
    EXPECT_EQ(find<TEditorEx>("Samples")->Settings().View.Color,
              QApplication::palette().color(QPalette::Base));
    dialog->btnCancel->click();
    // Cancel does not bring back the width of 4 or the black background, because the reset was
    // never a pending edit.
    EXPECT_EQ(form().EditorProp->Settings().Caret.TabSpaceCount, 8);
    EXPECT_NE(form().EditorProp->Settings().View.Color, QColor(Qt::black));
}

TEST_F(SetupDialogTest, TheCaretStyleIsStoredAndEveryColourElementHasItsDefault)
{
    // The caret style group: its captions by value, and the value stored on OK.
    const struct {
        int style;
        const char* caption;
    } styles[] = {{0, "Windows風"}, {1, "DOS風"}};
    for (const auto& c : styles) {
        TEditorSettings s = form().EditorProp->Settings();
        // Starts from the other style, so the click on the button is a real change: for style 0
        // the stored value is first 1.
        s.Caret.Style = 1 - c.style;
        form().EditorProp->setSettings(s);
        open(4);
        auto* group = find<QGroupBox>("gbxCaretStyle");
        const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
        ASSERT_EQ(buttons.size(), 2);
        // The buttons are taken in the order they were created, which has to match the stored
        // values 0 and 1.
        QRadioButton* button = buttons[c.style];
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(button->isChecked());
        button->click();
        dialog->btnOK->click();
        EXPECT_EQ(form().EditorProp->Settings().Caret.Style, c.style) << c.caption;
        dialog.reset();
    }
    // "既定値に戻す" of the colour button, by element.
    using namespace zelvar::core;
    // The position in this table is the element number, so its order must follow
    // editorColorElements(): index 6 is the reserved words with red, 25 and 26 are URL and mail
    // address with blue.
    const TColor defaults[] = {clWindow,     clWindowText, clGreen,         clGreen,     clWindowText,
                               clWindowText, clRed,        clHighlightText, clHighlight, clWindowText,
                               clWindowText, clRed,        clMaroon,        clBlue,      clBlack,
                               clSilver,     clBlue,       clBlack,         clSilver,    clGray,
                               clGray,       clGray,       clRed,           clBlack,     clYellow,
                               clBlue,       clBlue};
    // Stops the test if an element was added to the list without a default here, before the loop
    // compares shifted values.
    ASSERT_EQ(zelvar::shell::editorColorElements().size(), qsizetype(std::size(defaults)));
    for (int i = 0; i < int(std::size(defaults)); ++i)
        EXPECT_EQ(zelvar::shell::defaultEditorElementColor(i), toQColor(defaults[i])) << i;
}

TEST_F(SetupDialogTest, BoldAndDisplayMarksGoToTheSampleAndBackOnStore)
{
    open(4);
    // Sets a known state first, so the click that follows turns bold on whatever the font was
    // before.
    find<QCheckBox>("cbBold")->setChecked(false);
    find<QCheckBox>("cbBold")->click();
    auto* sample = find<TEditorEx>("Samples");
    EXPECT_TRUE(sample->Settings().Font.bold());
    // Bold is bit 1 of a text kind's style and must be set along with the font's own bold flag.
    EXPECT_EQ(sample->Settings().View.Comment.Style & 1, 1);
    auto* tab = find<QCheckBox>("cbTabMark");
    const bool tabShown = tab->isChecked();
    tab->click();
    // The mark changes in the sample as soon as the box is clicked; the shared settings follow on
    // OK.
    EXPECT_EQ(sample->ExMarks().Mark(TEditorExMarks::TabMark).Visible, !tabShown);
    EXPECT_TRUE(find<QCheckBox>("cbRetMark")->isEnabled());
    dialog->btnOK->click();
    EXPECT_TRUE(form().EditorProp->font().bold());
    EXPECT_EQ(form().EditorProp->ExMarks().Mark(TEditorExMarks::TabMark).Visible, !tabShown);
    EXPECT_TRUE(form().EditorProp->FindString().isEmpty());
}

} // namespace

namespace {

// Pictures of the dialog's own pages for a person to look at; runs only when a folder is named.
TEST_F(SetupDialogTest, PicturesOfThePagesWhenAsked)
{
    const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    for (int page : {1, 2, 4, 7}) {
        open(page);
        dialog->show();
        // Lets the page be laid out and painted before its picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/setup-page%1.png").arg(page)));
        dialog->hide();
    }
}

} // namespace

TEST_F(SetupDialogTest, TheMarkBoxesAndTextAttributesReachTheSample)
{
    open(4);
    auto* sample = find<TEditorEx>("Samples");
    const struct {
        const char* box;
        std::function<bool(const TEditorSettings&)> shown;
    } boxes[] = {
        {"cbUnderLine", [](const TEditorSettings& s) { return s.Marks.Underline.Visible; }},
        {"cbRetMark", [](const TEditorSettings& s) { return s.Marks.RetMark.Visible; }},
        {"cbEofMark", [](const TEditorSettings& s) { return s.Marks.EofMark.Visible; }},
    };
    for (const auto& b : boxes) {
        auto* box = find<QCheckBox>(b.box);
        EXPECT_TRUE(box->isEnabled()) << b.box;
        // The loaded state has to agree first. The two clicks then follow the mark in both
        // directions and leave the box as it was found.
        EXPECT_EQ(box->isChecked(), b.shown(sample->Settings())) << b.box;
        box->click();
        EXPECT_EQ(box->isChecked(), b.shown(sample->Settings())) << b.box;
        box->click();
        EXPECT_EQ(box->isChecked(), b.shown(sample->Settings())) << b.box;
    }
    // Bold and italic reach every text kind's style.
    find<QCheckBox>("cbBold")->click();
    // One click turns a box on only if it starts unchecked. Together the boxes give style bits 1
    // for bold and 2 for italic, hence the 3 expected for each kind below.
    find<QCheckBox>("cbItalic")->click();
    const TEditorView& v = sample->Settings().View;
    for (const TFountainColor* f :
         {&v.Bracket, &v.Ank, &v.Comment, &v.DBCS, &v.Int, &v.Reserve, &v.Select, &v.Str, &v.Symbol})
        EXPECT_EQ(f->Style & 3, 3);
    dialog->btnOK->click();
    EXPECT_EQ(form().EditorProp->Settings().View.Str.Style & 3, 3);
}
