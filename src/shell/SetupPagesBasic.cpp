/*
 * Builds two pages of a settings dialog, one for start-up and one for general options, and carries
 * their values between the controls and the global Opt variables. The factory at the end picks a
 * page by number. Each constructor creates the controls and connects them to Changed(), LoadPage()
 * copies the options into the controls, and StorePage() copies the controls back. A new page holds
 * only widget defaults, so LoadPage() has to run before StorePage(), or those defaults would
 * replace the stored options.
 */
#include "SetupPagesBasic.h"

#include "IdleLock.h"
#include "Main.h"
#include "WindowOpeners.h"

#include "components/ShellComponents.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zelvar::shell {

// The one list of connection modes: it fills the combo box, gives LoadPage() its index and decides
// in storedConnectMode() what may be stored. A mode added here reaches all three places.
const QStringList& setupConnectModes()
{
    // Built once on the first call and handed out by reference. The order is also the order in the
    // combo box, so SYSDBA is index 2, and the first entry is what LoadPage() selects when no mode
    // is stored.
    static const QStringList modes{QStringLiteral("Normal"), QStringLiteral("SYSOPER"),
                                   QStringLiteral("SYSDBA")};
    return modes;
}

// Maps anything outside the list to Normal, the empty string included. The comparison is
// case-sensitive, so "SYSDBA" passes unchanged while "sysdba" becomes "Normal".
QString storedConnectMode(const QString& mode)
{
    return setupConnectModes().contains(mode) ? mode : QStringLiteral("Normal");
}

} // namespace zelvar::shell

namespace {

using zelvar::shell::setupConnectModes;
using zelvar::shell::storedConnectMode;

// Sets the object name and returns the same pointer with its own type, so that creating, naming
// and assigning a control fit in one expression. The name is read as Latin-1, so keep it to plain
// ASCII.
template <typename T> T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The box has no parent yet; it gets one when the caller puts it into a layout that belongs to a
// widget. Until then nothing else would delete it.
QCheckBox* basicCheckBox(const char* name, const QString& caption)
{
    return named(new QCheckBox(caption), name);
}

// A label whose double click switches a password field's mask off and on.
class TMaskToggleLabel : public QLabel {
public:
    // The field is only referred to, not owned, so it must exist before the label is built and
    // must live as long as the label can be clicked.
    TMaskToggleLabel(const QString& text, QLineEdit* field) : QLabel(text), FField(field) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // Any mode other than Password switches back to Password. Qt sends no mouse events to a
        // disabled widget, so on the start-up page this works only while enableLogon() keeps the
        // label enabled.
        FField->setEchoMode(FField->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                      : QLineEdit::Password);
    }

private:
    QLineEdit* FField;
};

// Browse button of a folder field: the chosen folder goes in with the caret at its end.
QPushButton* folderButton(QWidget* page, QLineEdit* field, const QString& what,
                          const std::function<void()>& changed)
{
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setFixedWidth(28);
    // The page is the context object, so Qt drops the connection when the page is destroyed and
    // the captured pointers are not used after that. The callback is captured by value because the
    // caller's lambda is gone by the time of a click.
    QObject::connect(button, &QPushButton::clicked, page, [page, field, what, changed] {
        TFolderDialog dialog(page);
        dialog.Title = QStringLiteral("%1 の収納フォルダを指定して下さい。").arg(what);
        dialog.InitialDir = field->text();
        // Cancelling leaves the text as it was and reports no change.
        if (!dialog.Execute()) return;
        field->setText(dialog.FolderName());
        field->setCursorPosition(int(field->text().size()));
        field->setFocus();
        // Called explicitly because setText() does not emit textEdited, and so that choosing the
        // same folder again also counts as a change. Where the page listens to textChanged as
        // well, a new folder reports the change twice.
        changed();
    });
    return button;
}

// --- Start-up page ----------------------------------------------------------------------------

class TStartingPage : public TSetupPage {
public:
    // The number given to the base class agrees with the case in CreateBasicSetupPage() that
    // creates this page; keep the two in step.
    TStartingPage(TSetupState& state) : TSetupPage(state, 1)
    {
        auto* top = new QVBoxLayout(this);
        cbSingleInstance = basicCheckBox("cbSingleInstance", QStringLiteral("複数起動しない"));
        cbxSaveDatabaseForm = basicCheckBox(
            "cbxSaveDatabaseForm", QStringLiteral("データベース画面の情報（位置・大きさ）を保存する"));
        // The caption is negative: a tick means that the logo is not shown. LoadPage() and
        // StorePage() copy the tick without inverting it, so true in OptShowSplashlogo stands for
        // the ticked "do not show" box, despite the option's name.
        cbxShowSplashlogo =
            basicCheckBox("cbxShowSplashlogo", QStringLiteral("スプラッシュロゴを表示しない"));
        cbxExeStartup =
            basicCheckBox("cbxExeStartup", QStringLiteral("Windows ログオン時に Zelvar を起動する"));
        cbxClipboardViewer = basicCheckBox("cbxClipboardViewer", QStringLiteral("クリップボード履歴を使う"));
        for (QCheckBox* box :
             {cbSingleInstance, cbxSaveDatabaseForm, cbxShowSplashlogo, cbxExeStartup, cbxClipboardViewer}) {
            top->addWidget(box);
            // The clicked signal comes from the user and not from setChecked(), so loading these
            // boxes does not report a change.
            connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
        }

        auto* lock = new QHBoxLayout;
        cbAutoShutdown = basicCheckBox("cbAutoShutdown", QStringLiteral("オート・ロック機能を使う"));
        lblAutoShutdown1 = named(new QLabel(QStringLiteral("待ち時間：")), "lblAutoShutdown1");
        seAutoShutdown = named(new QSpinBox, "seAutoShutdown");
        // Besides limiting the user, the range clamps what LoadPage() sets: a stored 0 is shown as
        // 1 and a stored 90 as 60, and the next StorePage() writes the clamped number back.
        seAutoShutdown->setRange(1, 60);
        seAutoShutdown->setToolTip(QStringLiteral("待ち時間を１～６０分の範囲で指定します。"));
        lblAutoShutdown2 = named(new QLabel(QStringLiteral("分")), "lblAutoShutdown2");
        lock->addWidget(cbAutoShutdown);
        lock->addSpacing(16);
        lock->addWidget(lblAutoShutdown1);
        lock->addWidget(seAutoShutdown);
        lock->addWidget(lblAutoShutdown2);
        lock->addStretch();
        top->addLayout(lock);
        // Clicking updates the dependent controls at once. setChecked() does not come through
        // here, which is why LoadPage() calls enableAutoLock() itself.
        connect(cbAutoShutdown, &QCheckBox::clicked, this, [this] {
            enableAutoLock();
            Changed();
        });
        connect(seAutoShutdown, &QSpinBox::valueChanged, this, [this] { Changed(); });

        auto* group = named(new QGroupBox(QStringLiteral(" 起動時のデータベース指定 ")), "gbxLoadDatabase");
        auto* grid = new QGridLayout(group);
        cbLoadDatabase = basicCheckBox("cbLoadDatabase", QStringLiteral("指定する"));
        InpUserName = named(new QLineEdit, "InpUserName");
        InpPassWord = named(new QLineEdit, "InpPassWord");
        InpPassWord->setEchoMode(QLineEdit::Password);
        cmbServerName = named(new QComboBox, "cmbServerName");
        // Editable, so a service that is missing from the alias list can be typed in, and
        // LoadPage() can show a stored one that is no longer listed.
        cmbServerName->setEditable(true);
        cmbAuthentMode = named(new QComboBox, "cmbAuthentMode");
        cmbAuthentMode->addItems(setupConnectModes());
        cbReadOnly = basicCheckBox("cbReadOnly", QStringLiteral("読み取り専用でログインする"));
        lblUserName = new QLabel(QStringLiteral("ユーザ名："));
        // The password field has to be created before this label, which keeps the pointer.
        lblPassWord = named(new TMaskToggleLabel(QStringLiteral("パスワード："), InpPassWord), "lblPassWord");
        lblServerName = new QLabel(QStringLiteral("サービス："));
        lblAuthentMode = new QLabel(QStringLiteral("接続モード："));
        grid->addWidget(cbLoadDatabase, 0, 0, 1, 2);
        grid->addWidget(lblUserName, 1, 0);
        grid->addWidget(InpUserName, 1, 1);
        grid->addWidget(lblPassWord, 2, 0);
        grid->addWidget(InpPassWord, 2, 1);
        grid->addWidget(lblServerName, 3, 0);
        grid->addWidget(cmbServerName, 3, 1);
        grid->addWidget(lblAuthentMode, 4, 0);
        grid->addWidget(cmbAuthentMode, 4, 1);
        grid->addWidget(cbReadOnly, 5, 1);
        top->addWidget(group);
        top->addStretch();
        connect(cbLoadDatabase, &QCheckBox::clicked, this, [this] {
            enableLogon();
            Changed();
        });
        connect(cbReadOnly, &QCheckBox::clicked, this, [this] { Changed(); });
        // textEdited reacts to typing but not to setText(), so filling in the stored name and
        // password does not call Changed(). The server name below uses editTextChanged, which also
        // fires when the program sets the text.
        for (QLineEdit* e : {InpUserName, InpPassWord})
            connect(e, &QLineEdit::textEdited, this, [this] { Changed(); });
        connect(cmbServerName, &QComboBox::editTextChanged, this, [this] { Changed(); });
        connect(cmbAuthentMode, &QComboBox::activated, this, [this] { Changed(); });
        // The aliases are read once, when the page is built; later additions to the list do not
        // appear in it. Qt puts the first alias into the edit line of an empty combo box, and
        // LoadPage() then replaces it with the stored name.
        cmbServerName->addItems(ServerAliasList);
    }

    // Copies the options into the controls. The two enable calls come last because they read the
    // boxes that were set just before.
    void LoadPage() override
    {
        cbSingleInstance->setChecked(OptSingleInstance);
        cbxSaveDatabaseForm->setChecked(OptSaveDatabaseForm);
        cbxShowSplashlogo->setChecked(OptShowSplashlogo);
        cbxExeStartup->setChecked(OptExeStartup);
        cbxClipboardViewer->setChecked(OptClipboardViewer);
        cbAutoShutdown->setChecked(OptAutoLock);
        seAutoShutdown->setValue(OptShutdownTime);
        cbLoadDatabase->setChecked(OptLoadDatabase);
        InpUserName->setText(OptLoadUserName);
        InpPassWord->setText(OptLoadPassword);
        cmbServerName->setEditText(OptLoadServerName);
        // A stored mode that is not in the list selects nothing.
        cmbAuthentMode->setCurrentIndex(
            OptLoadAuthentMode.isEmpty() ? 0 : int(setupConnectModes().indexOf(OptLoadAuthentMode)));
        cbReadOnly->setChecked(OptLoadReadOnly);
        enableAutoLock();
        enableLogon();
    }

    // Writes the page back to the options and applies the parts that act at once: the refresh of
    // open object lists and the auto lock.
    void StorePage() override
    {
        OptSingleInstance = cbSingleInstance->isChecked();
        OptSaveDatabaseForm = cbxSaveDatabaseForm->isChecked();
        OptShowSplashlogo = cbxShowSplashlogo->isChecked();
        OptExeStartup = cbxExeStartup->isChecked();
        OptClipboardViewer = cbxClipboardViewer->isChecked();
        // Runs only with a data module and an open connection. The five options above are already
        // new at this point, while the auto lock and logon options still hold their old values, so
        // the order matters to whatever the called operation reads.
        if (dmMain && dmMain->DB->Connected())
            for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
                zelvar::shell::callWindowOperation(QStringLiteral("TfrmObjectList"),
                                                   QStringLiteral("UpdateToolButtons"), w);
        OptAutoLock = cbAutoShutdown->isChecked();
        // The waiting time is kept even when auto lock is off, so it returns when the box is
        // ticked again. It is stored before SetAutoLock(), so the new time is in place when the
        // lock is switched.
        OptShutdownTime = seAutoShutdown->value();
        zelvar::shell::SetAutoLock(OptAutoLock);
        OptLoadDatabase = cbLoadDatabase->isChecked();
        // The logon values are kept only while the box is ticked. Otherwise they are emptied and
        // the mode goes back to Normal, so no user name or password stays in the options, and the
        // next LoadPage() shows blank fields.
        if (OptLoadDatabase) {
            OptLoadUserName = InpUserName->text();
            OptLoadPassword = InpPassWord->text();
            OptLoadServerName = cmbServerName->currentText();
            // With nothing selected an empty string goes in and Normal comes out. For example, a
            // stored "ABC" gives index -1 in LoadPage(), so no entry is selected, and storing the
            // page then replaces "ABC" with "Normal".
            OptLoadAuthentMode = storedConnectMode(
                cmbAuthentMode->currentIndex() >= 0 ? cmbAuthentMode->currentText() : QString());
            OptLoadReadOnly = cbReadOnly->isChecked();
        } else {
            OptLoadUserName.clear();
            OptLoadPassword.clear();
            OptLoadServerName.clear();
            OptLoadAuthentMode = QStringLiteral("Normal");
            OptLoadReadOnly = false;
        }
    }

private:
    void enableAutoLock()
    {
        const bool on = cbAutoShutdown->isChecked();
        // The element type is spelled out because the list mixes spin box and label pointers, from
        // which the compiler could not deduce a common type.
        for (QWidget* w : std::initializer_list<QWidget*>{seAutoShutdown, lblAutoShutdown1, lblAutoShutdown2})
            w->setEnabled(on);
    }
    void enableLogon()
    {
        // The labels are switched together with their fields. Disabling does not clear anything,
        // so unticking and ticking again before the page is stored or reloaded brings back what
        // was typed.
        const bool on = cbLoadDatabase->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{InpUserName, InpPassWord, cmbServerName,
                                                          cmbAuthentMode, cbReadOnly, lblUserName,
                                                          lblPassWord, lblServerName, lblAuthentMode})
            w->setEnabled(on);
    }

    // The controls belong to the page through Qt's parent chain once they are in its layouts.
    // These are plain pointers for access and must not be deleted here.
    QCheckBox *cbSingleInstance, *cbxSaveDatabaseForm, *cbxShowSplashlogo, *cbxExeStartup,
        *cbxClipboardViewer;
    QCheckBox *cbAutoShutdown, *cbLoadDatabase, *cbReadOnly;
    QSpinBox* seAutoShutdown;
    QLabel *lblAutoShutdown1, *lblAutoShutdown2, *lblUserName, *lblPassWord, *lblServerName, *lblAuthentMode;
    QLineEdit *InpUserName, *InpPassWord;
    QComboBox *cmbServerName, *cmbAuthentMode;
};

// --- General page -----------------------------------------------------------------------------

const QString SlowListWarning = QStringLiteral(
    "ここをチェックするとリストの表示が遅くなります！\r\n\r\n通常は､チェックを外すことをお奨めします。");

// General options page. Unlike the start-up page it mostly listens to signals that also fire when
// the program sets a value, so LoadPage() triggers Changed() for controls whose value differs from
// what they held.
class TIndicationPage : public TSetupPage {
public:
    TIndicationPage(TSetupState& state) : TSetupPage(state, 2)
    {
        // Holds only the page pointer and is copied into each connection, so it stays valid after
        // the constructor returns. Qt drops signal arguments that the lambda does not take, which
        // lets one lambda serve every kind of control here.
        auto changed = [this] { Changed(); };
        auto* top = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        top->addLayout(left, 1);
        top->addLayout(right, 1);

        auto* fields = new QGridLayout;
        int row = 0;
        // Captures the local row counter and grid by reference, so it may be used only inside this
        // constructor. Each call fills one row and moves on; the optional third widget goes into
        // column 2.
        auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
            fields->addWidget(new QLabel(caption), row, 0);
            fields->addWidget(field, row, 1);
            if (extra) fields->addWidget(extra, row, 2);
            ++row;
        };
        InpMacroFolder = named(new QLineEdit, "InpMacroFolder");
        addRow(QStringLiteral("マクロ・フォルダ："), InpMacroFolder,
               folderButton(this, InpMacroFolder, QStringLiteral("マクロ"), changed));
        InpSQLVariable = named(new QLineEdit, "InpSQLVariable");
        addRow(QStringLiteral("SQL代入変数名："), InpSQLVariable);
        InpHistoryMax = named(new QSpinBox, "InpHistoryMax");
        // The range must be set before a value is loaded, because a spin box stops at 99 by
        // default and would cut a stored 500 down to 99.
        InpHistoryMax->setRange(0, 9999);
        addRow(QStringLiteral("SQL履歴数："), InpHistoryMax);
        InpBuffSize = named(new QSpinBox, "InpBuffSize");
        // A value outside the range is clamped on loading: a stored 500 shows as 2000 and is
        // written back as 2000.
        InpBuffSize->setRange(2000, 1000000);
        InpBuffSize->setGroupSeparatorShown(false);
        addRow(QStringLiteral("DBMS_OUTPUTバッファ："), InpBuffSize,
               new QLabel(QStringLiteral("( 2,000 ～ 1,000,000 )")));
        cmbLogOffType = named(new QComboBox, "cmbLogOffType");
        // The position is what gets stored: 0 commits, 1 rolls back and 2 asks. Reordering the
        // entries would change the meaning of settings already saved, so new ones belong at the
        // end.
        cmbLogOffType->addItems(
            {QStringLiteral("コミット"), QStringLiteral("ロールバック"), QStringLiteral("問合せ")});
        addRow(QStringLiteral("トランザクションを開いたままログオフ："), cmbLogOffType);
        fields->setColumnStretch(1, 1);
        left->addLayout(fields);

        auto* plan = new QGroupBox(QStringLiteral(" 実行計画の設定 "));
        auto* planGrid = new QGridLayout(plan);
        InpExplanTable = named(new QLineEdit, "InpExplanTable");
        InpStatementId = named(new QLineEdit, "InpStatementId");
        planGrid->addWidget(new QLabel(QStringLiteral("テーブル名：")), 0, 0);
        planGrid->addWidget(InpExplanTable, 0, 1);
        planGrid->addWidget(new QLabel(QStringLiteral("ｽﾃｰﾄﾒﾝﾄID：")), 1, 0);
        planGrid->addWidget(InpStatementId, 1, 1);
        left->addWidget(plan);

        auto* formats = new QGroupBox(QStringLiteral(" 表示書式 "));
        auto* formatGrid = new QGridLayout(formats);
        cmbFormatDate = named(new QComboBox, "cmbFormatDate");
        // Both format boxes accept free text. The entries are only suggestions, and StorePage()
        // takes whatever stands in the edit line without checking it.
        cmbFormatDate->setEditable(true);
        cmbFormatDate->addItems({"yyyy/MM/dd", "yyyy.MM.dd", "yy/MM/dd", "yy.MM.dd", "dd/MM/yyyy",
                                 "dd.MM.yyyy", "MM/dd/yyyy", "MM.dd.yyyy", "MM/dd/yy", "MM.dd.yy", "dd/MM/yy",
                                 "dd.MM.yy"});
        cmbFormatTime = named(new QComboBox, "cmbFormatTime");
        cmbFormatTime->setEditable(true);
        cmbFormatTime->addItems({"hh:mm:ss", "h:mm:ss", "AMPM h:mm:ss"});
        cmbNlsDateFormat = named(new QComboBox, "cmbNlsDateFormat");
        // Stored by position, as is the timestamp choice below: 0 leaves the format unset, 1 sets
        // date and time, 2 sets the date only. Keep the order.
        cmbNlsDateFormat->addItems({QStringLiteral("設定しない"), QStringLiteral("日付と時刻の書式をセット"),
                                    QStringLiteral("日付書式のみセット")});
        cmbTimeStampFormat = named(new QComboBox, "cmbTimeStampFormat");
        cmbTimeStampFormat->addItems(
            {QStringLiteral("セッションの値を使用する"), QStringLiteral("固定値を使用する")});
        formatGrid->addWidget(new QLabel(QStringLiteral("日付：")), 0, 0);
        formatGrid->addWidget(cmbFormatDate, 0, 1);
        formatGrid->addWidget(new QLabel(QStringLiteral("時刻：")), 1, 0);
        formatGrid->addWidget(cmbFormatTime, 1, 1);
        formatGrid->addWidget(new QLabel(QStringLiteral("NLS_DATE_FORMATの設定：")), 2, 0);
        formatGrid->addWidget(cmbNlsDateFormat, 2, 1);
        formatGrid->addWidget(new QLabel(QStringLiteral("TIMESTAMP型の変換設定：")), 3, 0);
        formatGrid->addWidget(cmbTimeStampFormat, 3, 1);
        left->addWidget(formats);

        auto* home = new QGroupBox(QStringLiteral(" ORACLE_HOME/インスタント クライアントの設定 "));
        auto* homeGrid = new QGridLayout(home);
        InpOracleHome = named(new QLineEdit, "InpOracleHome");
        cbInstantClient =
            basicCheckBox("cbInstantClient", QStringLiteral("インスタント クライアントを使用する"));
        homeGrid->addWidget(new QLabel(QStringLiteral("ORACLE_HOME：")), 0, 0);
        homeGrid->addWidget(InpOracleHome, 0, 1);
        homeGrid->addWidget(folderButton(this, InpOracleHome, QStringLiteral("ORACLE_HOME"), changed), 0, 2);
        homeGrid->addWidget(cbInstantClient, 1, 1, 1, 2);
        auto* note = new QLabel(
            QStringLiteral("※次回起動時から有効になります。空白の場合、ORACLE_HOMEは自動検出されます。"));
        note->setWordWrap(true);
        homeGrid->addWidget(note, 2, 0, 1, 3);
        left->addWidget(home);
        left->addStretch();

        cbDropError =
            basicCheckBox("cbDropError", QStringLiteral("オブジェクト一括削除時、エラーを無視する"));
        cbShowInvalid =
            basicCheckBox("cbShowInvalid", QStringLiteral("オブジェクト・リストに無効状態を強調表示する"));
        cbAlwaysNewest =
            basicCheckBox("cbAlwaysNewest", QStringLiteral("オブジェクト・リストを常に最新状態にする"));
        cbMultiSession =
            basicCheckBox("cbMultiSession", QStringLiteral("マルチセッション、マルチスレッドを使う"));
        cbMakeBuckup = basicCheckBox("cbMakeBuckup", QStringLiteral("バックアップファイルを常に作成する"));
        cbUseRecyclebin =
            basicCheckBox("cbUseRecyclebin", QStringLiteral("ごみ箱を利用してオブジェクトを削除"));
        cbCheckRecyclebin =
            basicCheckBox("cbCheckRecyclebin", QStringLiteral("接続時にごみ箱をチェックする"));
        cbSelSQLExecute =
            basicCheckBox("cbSelSQLExecute", QStringLiteral("文字選択された範囲のSQLのみ実行する"));
        cbSmallLetter =
            basicCheckBox("cbSmallLetter", QStringLiteral("パスワードの大文字・小文字を区別する"));
        cbResultShow = basicCheckBox("cbResultShow", QStringLiteral("SQL*Plusの実行結果を常に表示する"));
        cbUsesNamingRule =
            basicCheckBox("cbUsesNamingRule", QStringLiteral("オラクルのオブジェクト命名規則を使う"));
        cbSaveWinInfo = basicCheckBox("cbSaveWinInfo", QStringLiteral("画面情報を保存する"));
        for (QCheckBox* box : {cbDropError, cbShowInvalid, cbAlwaysNewest, cbMultiSession, cbMakeBuckup,
                               cbUseRecyclebin, cbCheckRecyclebin, cbSelSQLExecute, cbSmallLetter,
                               cbResultShow, cbUsesNamingRule, cbSaveWinInfo}) {
            right->addWidget(box);
            // toggled also fires on setChecked(), so loading a differing value calls Changed()
            // too. On a user's click it comes before clicked, so the change is reported before a
            // warning from below appears.
            connect(box, &QCheckBox::toggled, this, changed);
        }
        right->addStretch();

        // The warnings come only from the user's clicks, never while the page loads.
        auto warnWhen = [this](QCheckBox* box, bool checked, const QString& text) {
            connect(box, &QCheckBox::clicked, this, [this, checked, text](bool on) {
                if (!State().Loading && on == checked) ShowMsg(text, 2);
            });
        };
        warnWhen(cbShowInvalid, true, SlowListWarning);
        warnWhen(cbAlwaysNewest, true, SlowListWarning);
        warnWhen(cbUseRecyclebin, false,
                 QStringLiteral("チェックを外すと、削除したテーブルを復元することができなくなります！\r\n\r\n"
                                "通常は､チェックすることを強くお奨めします。"));
        connect(cbMultiSession, &QCheckBox::clicked, this, [this](bool on) {
            if (!State().Loading && on && frmMain) frmMain->ShowNotAvailableMessage();
        });

        for (QLineEdit* e : {InpMacroFolder, InpSQLVariable, InpExplanTable, InpStatementId, InpOracleHome})
            connect(e, &QLineEdit::textChanged, this, changed);
        for (QSpinBox* s : {InpHistoryMax, InpBuffSize})
            connect(s, &QSpinBox::valueChanged, this, changed);
        for (QComboBox* c : {cmbLogOffType, cmbNlsDateFormat, cmbTimeStampFormat})
            connect(c, &QComboBox::currentIndexChanged, this, changed);
        for (QComboBox* c : {cmbFormatDate, cmbFormatTime})
            connect(c, &QComboBox::editTextChanged, this, changed);
        connect(cbInstantClient, &QCheckBox::toggled, this, changed);
    }

    // Each setter may emit a signal connected in the constructor. An index outside a combo box's
    // list selects nothing, and StorePage() relies on that to leave such an option alone.
    void LoadPage() override
    {
        InpMacroFolder->setText(OptMacroFolder);
        InpSQLVariable->setText(OptSqlVariable);
        InpHistoryMax->setValue(OptHistoryMax);
        InpBuffSize->setValue(OptBuffSize);
        cmbLogOffType->setCurrentIndex(OptLogOffType);
        InpExplanTable->setText(OptExplainTable);
        InpStatementId->setText(OptStatementId);
        cbDropError->setChecked(OptIgnoreDropErrors);
        cbShowInvalid->setChecked(OptShowInvalid);
        cbAlwaysNewest->setChecked(OptAlwaysNewest);
        cbMultiSession->setChecked(OptMultiSession);
        cbMakeBuckup->setChecked(OptMakeBackup);
        cbUseRecyclebin->setChecked(OptUseRecyclebin);
        cbCheckRecyclebin->setChecked(OptCheckRecyclebin);
        cbSelSQLExecute->setChecked(OptSelSqlExecute);
        cbSmallLetter->setChecked(OptSmallLetter);
        cbResultShow->setChecked(OptResultShow);
        cbUsesNamingRule->setChecked(OptUsesNamingRule);
        cbSaveWinInfo->setChecked(OptSaveWinInfo);
        cmbFormatDate->setEditText(OptFormatDate);
        cmbFormatTime->setEditText(OptFormatTime);
        cmbNlsDateFormat->setCurrentIndex(OptNlsDateFormat);
        cmbTimeStampFormat->setCurrentIndex(OptTimeStampFormat);
        InpOracleHome->setText(OptOracleHome);
        cbInstantClient->setChecked(OptInstantClient);
    }

    void StorePage() override
    {
        OptMacroFolder = InpMacroFolder->text();
        OptSqlVariable = InpSQLVariable->text();
        OptHistoryMax = InpHistoryMax->value();
        OptBuffSize = InpBuffSize->value();
        // A negative index means no selection, and the old value is kept. A stored 7, for example,
        // selects nothing on loading and is still 7 after storing, until the user picks an entry.
        OptLogOffType = cmbLogOffType->currentIndex() < 0 ? OptLogOffType : cmbLogOffType->currentIndex();
        OptExplainTable = InpExplanTable->text();
        OptStatementId = InpStatementId->text();
        OptIgnoreDropErrors = cbDropError->isChecked();
        OptShowInvalid = cbShowInvalid->isChecked();
        OptAlwaysNewest = cbAlwaysNewest->isChecked();
        OptMultiSession = cbMultiSession->isChecked();
        OptMakeBackup = cbMakeBuckup->isChecked();
        OptUseRecyclebin = cbUseRecyclebin->isChecked();
        OptCheckRecyclebin = cbCheckRecyclebin->isChecked();
        OptSelSqlExecute = cbSelSQLExecute->isChecked();
        OptSmallLetter = cbSmallLetter->isChecked();
        OptResultShow = cbResultShow->isChecked();
        OptUsesNamingRule = cbUsesNamingRule->isChecked();
        OptSaveWinInfo = cbSaveWinInfo->isChecked();
        OptFormatDate = cmbFormatDate->currentText();
        OptFormatTime = cmbFormatTime->currentText();
        // The same rule as for the log-off choice: -1 never reaches these two options.
        if (cmbNlsDateFormat->currentIndex() >= 0) OptNlsDateFormat = cmbNlsDateFormat->currentIndex();
        if (cmbTimeStampFormat->currentIndex() >= 0) OptTimeStampFormat = cmbTimeStampFormat->currentIndex();
        OptOracleHome = InpOracleHome->text();
        OptInstantClient = cbInstantClient->isChecked();
    }

private:
    QLineEdit *InpMacroFolder, *InpSQLVariable, *InpExplanTable, *InpStatementId, *InpOracleHome;
    QSpinBox *InpHistoryMax, *InpBuffSize;
    QComboBox *cmbLogOffType, *cmbFormatDate, *cmbFormatTime, *cmbNlsDateFormat, *cmbTimeStampFormat;
    QCheckBox *cbDropError, *cbShowInvalid, *cbAlwaysNewest, *cbMultiSession, *cbMakeBuckup, *cbUseRecyclebin,
        *cbCheckRecyclebin, *cbSelSQLExecute, *cbSmallLetter, *cbResultShow, *cbUsesNamingRule,
        *cbSaveWinInfo, *cbInstantClient;
};

} // namespace

// Creates the page for a number and keeps no pointer to it, so the caller takes it over.
// LoadPage() is not called here.
TSetupPage* CreateBasicSetupPage(int number, TSetupState& state)
{
    switch (number) {
    case 1:
        return new TStartingPage(state);
    case 2:
        return new TIndicationPage(state);
    default:
        // Any number other than 1 or 2 gives a null pointer, which the caller has to check before
        // using the result.
        return nullptr;
    }
}
