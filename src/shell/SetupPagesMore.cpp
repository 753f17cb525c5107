// The options pages of the database tools (3), the desktop (8), the text compare
// colours (9) and the online account (10); the dispatch of the further pages.
#include "SetupColorButton.h"
#include "SetupPagesCommon.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::shell::setup;

namespace {

// --- Database tools (3) ---------------------------------------------------------

struct ToolField {
    const char* name;
    const char* caption;
    // Points at the option itself, not at a copy: LoadPage reads through it and StorePage writes
    // back through it.
    QString* value;
    const char* program; // null: the system's ping
};

// The row order matters. The index picks the grid row, the slot in FFields and, plus one, the
// number of the browse button, so the first is btnTool1. btnAutoSetClick addresses the Ping row by
// the fixed index 6; a row put before Ping moves that index, a row at the end does not.
const ToolField kToolFields[] = {
    {"InpSQLPlus", "SQL *Plus :", &OptSqlPlusPath, "sqlplus"},
    {"InpSQLLoader", "SQL *Loader :", &OptSqlLoaderPath, "sqlldr"},
    {"InpIMPTool", "IMP Tool :", &OptImpToolPath, "imp"},
    {"InpEXPTool", "EXP Tool :", &OptExpToolPath, "exp"},
    {"InpTKProf", "TKProf :", &OptTkProfPath, "tkprof"},
    {"InpTNSPing", "TNS Ping :", &OptTnsPingPath, "tnsping"},
    {"InpPing", "Ping :", &OptPingPath, nullptr},
    {"InpWrap", "Wrap :", &OptWrapPath, "wrap"},
};
constexpr int kToolCount = int(std::size(kToolFields));

// Page 3 keeps one path field for each row of kToolFields. Browsing and automatic setting change
// only the texts of the fields; the options follow when StorePage runs.
class TToolsPage : public TSetupPage {
public:
    explicit TToolsPage(TSetupState& state) : TSetupPage(state, 3)
    {
        auto* v = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        for (int i = 0; i < kToolCount; ++i) {
            FFields[i] = lineEdit(this, kToolFields[i].name);
            auto* browse = new QToolButton(this);
            browse->setObjectName(QStringLiteral("btnTool%1").arg(i + 1));
            browse->setText(QStringLiteral("..."));
            grid->addWidget(label(this, QString::fromUtf8(kToolFields[i].caption)), i, 0);
            grid->addWidget(FFields[i], i, 1);
            grid->addWidget(browse, i, 2);
            // Also fires for texts set by code, so a browsed file or btnAutoSetClick reports its
            // change without a call of its own. Setting the same text again does not fire.
            connect(FFields[i], &QLineEdit::textChanged, this, [this] { Changed(); });
            connect(browse, &QToolButton::clicked, this, [this, i] { btnBrowseClick(i + 1); });
        }
        v->addLayout(grid);
        auto* row = new QHBoxLayout;
        auto* btnAutoSet = new QPushButton(QStringLiteral("自動でセットする"), this);
        btnAutoSet->setObjectName(QStringLiteral("btnAutoSet"));
        row->addStretch();
        row->addWidget(btnAutoSet);
        v->addLayout(row);
        v->addStretch();
        connect(btnAutoSet, &QPushButton::clicked, this, [this] { btnAutoSetClick(); });
    }

    void LoadPage() override
    {
        for (int i = 0; i < kToolCount; ++i)
            FFields[i]->setText(*kToolFields[i].value);
    }
    // Writes the texts as they stand; an empty field empties its option.
    void StorePage() override
    {
        for (int i = 0; i < kToolCount; ++i)
            *kToolFields[i].value = FFields[i]->text();
    }

private:
    // The tag (1 to 8) names the field.
    void btnBrowseClick(int tag)
    {
        // Tags count from 1 and FFields from 0, so tag 7 is FFields[6], the Ping field.
        QLineEdit* field = FFields[tag - 1];
        const QString current = field->text();
        const QString start = IncludeBackslash(ExtractFileDirOrBase(current)) + QFileInfo(current).fileName();
        // Programs here carry no extension: the filter lists every file.
        const QString chosen =
            fileChooser()(this, QStringLiteral("ファイルの参照"), start, QStringLiteral("プログラム (*)"));
        // A cancel leaves the text alone. A file that does not exist is reported by its bare name
        // and not taken over. The focus returns to the field in each of these cases.
        if (!chosen.isEmpty()) {
            if (QFileInfo::exists(chosen)) {
                field->setText(chosen);
                field->selectAll();
            } else {
                showFileNotFound(QFileInfo(chosen).fileName());
            }
        }
        field->setFocus();
    }

    // The tool paths from the client home the database pack uses: an instant client
    // keeps its programs in its home, a full client in its bin folder.
    void btnAutoSetClick()
    {
        // Without a client home no field is touched, not even Ping, which does not depend on it.
        const QString home = zelvar::core::oraUtilityClientHome();
        if (home.isEmpty()) {
            ShowMsg(QStringLiteral("ORACLE HOME の取得に失敗しました！"), 1);
            return;
        }
        // The general page's box of this showing, else the stored value.
        bool instant = OptInstantClient;
        // The search starts at the window because the box sits on another page. It goes by object
        // name, so that name has to stay the same there. When no such box is found, the stored
        // option decides.
        if (auto* box = window()->findChild<QCheckBox*>(QStringLiteral("cbInstantClient")))
            instant = box->isChecked();
        // With the home /opt/client the first row becomes /opt/client/sqlplus for an instant
        // client and /opt/client/bin/sqlplus for a full one. The folder has to end in a separator,
        // as the program name is appended to it directly.
        const QString folder =
            instant ? IncludeBackslash(home) : IncludeBackslash(home) + QStringLiteral("bin/");
        for (int i = 0; i < kToolCount; ++i)
            if (kToolFields[i].program) FFields[i]->setText(folder + QLatin1String(kToolFields[i].program));
        // findExecutable searches the PATH and returns an empty text when it finds nothing;
        // /bin/ping is the fallback. Index 6 below is the row whose program is null, which the
        // loop above leaves out.
        const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
        FFields[6]->setText(ping.isEmpty() ? QStringLiteral("/bin/ping") : ping);
    }

    QLineEdit* FFields[kToolCount] = {};
};

// --- Desktop (8) ------------------------------------------------------------------

class TDesktopPage : public TSetupPage {
public:
    // Builds three boxes: desktop, task bar and bookmarks. Each keeps its details in an indented
    // panel under the checkbox that shows or hides it. The signals are connected last, when the
    // controls that their handlers use exist.
    explicit TDesktopPage(TSetupState& state) : TSetupPage(state, 8)
    {
        auto* v = new QVBoxLayout(this);
        v->addWidget(label(this, QStringLiteral("タスクバーやブックマークの、使用有無を設定します。")));
        v->addWidget(label(
            this, QStringLiteral(
                      "タスクバー/"
                      "ブックマークを使用すると、ウィンドウの切替やオブジェクトの操作性が向上します。")));

        auto* desk = groupBox(this, QStringLiteral(" デスクトップ "));
        auto* dg = new QGridLayout(desk);
        btnDispTopColor =
            new TSetupColorButton(QStringLiteral("btnDispTopColor"), 1, zelvar::core::clBlack, desk);
        cbShowLogo = checkBox(desk, "cbShowLogo", QStringLiteral("ロゴを表示する"));
        cbShowBmp = checkBox(desk, "cbShowBmp", QStringLiteral("画像を表示する"));
        dg->addWidget(label(desk, QStringLiteral("背景色：")), 0, 0);
        dg->addWidget(btnDispTopColor, 0, 1, Qt::AlignLeft);
        dg->addWidget(cbShowLogo, 0, 2);
        dg->addWidget(cbShowBmp, 1, 0, 1, 3);
        // A panel of its own lets refreshPanels hide the file row and the position row in one
        // call.
        pnlBmp = new QWidget(desk);
        pnlBmp->setObjectName(QStringLiteral("pnlBmp"));
        auto* bg = new QGridLayout(pnlBmp);
        bg->setContentsMargins(20, 0, 0, 0);
        InpBmpFile = lineEdit(pnlBmp, "InpBmpFile");
        auto* btnBmpFile = new QToolButton(pnlBmp);
        btnBmpFile->setObjectName(QStringLiteral("btnBmpFile"));
        btnBmpFile->setText(QStringLiteral("..."));
        // The item order is the stored value: OptBmpType 0 is the tiled entry and 1 the centred
        // one. The same holds for the two position lists and for rgDispMode below, so moving an
        // entry would change the meaning of settings already stored.
        cmbBmpType =
            choiceList(pnlBmp, "cmbBmpType", {QStringLiteral("並べて表示"), QStringLiteral("中央に表示")});
        bg->addWidget(label(pnlBmp, QStringLiteral("画像の指定：")), 0, 0);
        bg->addWidget(InpBmpFile, 0, 1);
        bg->addWidget(btnBmpFile, 0, 2);
        bg->addWidget(label(pnlBmp, QStringLiteral("画像の位置：")), 1, 0);
        bg->addWidget(cmbBmpType, 1, 1, Qt::AlignLeft);
        dg->addWidget(pnlBmp, 2, 0, 1, 3);
        v->addWidget(desk);

        auto* task = groupBox(this, QStringLiteral(" タスクバー "));
        auto* tv = new QVBoxLayout(task);
        cbShowTaskBar = checkBox(task, "cbShowTaskBar", QStringLiteral("タスクバーを表示する"));
        tv->addWidget(cbShowTaskBar);
        pnlTaskBar = new QWidget(task);
        pnlTaskBar->setObjectName(QStringLiteral("pnlTaskBar"));
        auto* tg = new QGridLayout(pnlTaskBar);
        tg->setContentsMargins(20, 0, 0, 0);
        cbSendsInStatusBar =
            checkBox(pnlTaskBar, "cbSendsInStatusBar", QStringLiteral("ステータスバーに格納"));
        lblTaskBarPos = label(pnlTaskBar, QStringLiteral("表示位置："), "lblTaskBarPos");
        cmbTaskBarPos = choiceList(pnlTaskBar, "cmbTaskBarPos", {QStringLiteral("上"), QStringLiteral("下")});
        cbAutoTaskChange =
            checkBox(pnlTaskBar, "cbAutoTaskChange", QStringLiteral("自動的にタスクを切り替える"));
        cbFixButtonWidth =
            checkBox(pnlTaskBar, "cbFixButtonWidth", QStringLiteral("タスクボタンの幅を固定する"));
        lblButtonWidth = label(pnlTaskBar, QStringLiteral("幅："), "lblButtonWidth");
        seButtonWidth = spinEdit(pnlTaskBar, "seButtonWidth", -99999, 99999);
        tg->addWidget(cbSendsInStatusBar, 0, 0);
        tg->addWidget(lblTaskBarPos, 0, 1);
        tg->addWidget(cmbTaskBarPos, 0, 2);
        tg->addWidget(cbAutoTaskChange, 1, 0, 1, 3);
        tg->addWidget(cbFixButtonWidth, 2, 0);
        tg->addWidget(lblButtonWidth, 2, 1);
        tg->addWidget(seButtonWidth, 2, 2);
        tv->addWidget(pnlTaskBar);
        v->addWidget(task);

        auto* marks = groupBox(this, QStringLiteral(" ブックマーク "));
        auto* mv = new QVBoxLayout(marks);
        cbShowBookmark = checkBox(marks, "cbShowBookmark", QStringLiteral("ブックマークを表示する"));
        mv->addWidget(cbShowBookmark);
        pnlBookmark = new QWidget(marks);
        pnlBookmark->setObjectName(QStringLiteral("pnlBookmark"));
        auto* mh = new QHBoxLayout(pnlBookmark);
        mh->setContentsMargins(20, 0, 0, 0);
        cmbBookmarkPos = choiceList(
            pnlBookmark, "cmbBookmarkPos",
            {QStringLiteral("上"), QStringLiteral("下"), QStringLiteral("左"), QStringLiteral("右")});
        rgDispMode =
            new TRadioGroup(QStringLiteral("rgDispMode"), QStringLiteral(" 表示形式 "),
                            {QStringLiteral("アイコン表示"), QStringLiteral("リスト表示")}, pnlBookmark);
        mh->addWidget(label(pnlBookmark, QStringLiteral("表示位置：")), 0, Qt::AlignTop);
        mh->addWidget(cmbBookmarkPos, 0, Qt::AlignTop);
        mh->addWidget(rgDispMode);
        mh->addStretch();
        mv->addWidget(pnlBookmark);
        v->addWidget(marks);
        v->addStretch();

        btnDispTopColor->OnChange = [this](TSetupColorButton*) { Changed(); };
        connect(cbShowLogo, &QCheckBox::toggled, this, [this] { Changed(); });
        // The desktop part has no flag of its own in the state, so the general change report is
        // enough here, but the picture panel has to follow the box.
        connect(cbShowBmp, &QCheckBox::toggled, this, [this] {
            Changed();
            refreshPanels();
        });
        connect(InpBmpFile, &QLineEdit::textChanged, this, [this] { Changed(); });
        connect(cmbBmpType, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        connect(btnBmpFile, &QToolButton::clicked, this, [this] { btnBmpFileClick(); });
        for (QCheckBox* b : {cbShowTaskBar, cbSendsInStatusBar, cbAutoTaskChange, cbFixButtonWidth})
            connect(b, &QCheckBox::toggled, this, [this] { taskBarChanged(); });
        connect(seButtonWidth, &QSpinBox::valueChanged, this, [this] { taskBarChanged(); });
        // activated also fires when the user picks the entry that is already current. The
        // comparison keeps a pick of the stored position from marking the task bar as changed.
        // After a pick of the other entry, going back to the stored one adds no new mark, and the
        // earlier mark stays.
        onActivated(cmbTaskBarPos, [this](int index) {
            if (index != OptTaskBarPos) taskBarChanged();
        });
        connect(cbShowBookmark, &QCheckBox::toggled, this, [this] { bookmarkChanged(); });
        onActivated(cmbBookmarkPos, [this](int index) {
            if (index != OptBookmarkPos) bookmarkChanged();
        });
        // A click on the item that is already down runs this callback as well, hence the
        // comparison.
        rgDispMode->OnClick = [this] {
            if (rgDispMode->ItemIndex() != OptBookmarkStyle) bookmarkChanged();
        };
    }

    // The setters fire their signals here too. State().Loading has to be set during this call, or
    // taskBarChanged and bookmarkChanged would mark parts that the user did not touch.
    void LoadPage() override
    {
        btnDispTopColor->SetColor(OptDispTopColor);
        cbShowLogo->setChecked(OptShowLogo);
        cbShowBmp->setChecked(OptShowBmp);
        InpBmpFile->setText(OptBmpFile);
        cmbBmpType->setCurrentIndex(OptBmpType);
        cbShowTaskBar->setChecked(OptShowTaskBar);
        cbSendsInStatusBar->setChecked(OptSendsInStatusBar);
        cmbTaskBarPos->setCurrentIndex(OptTaskBarPos);
        cbAutoTaskChange->setChecked(OptAutoTaskChange);
        cbFixButtonWidth->setChecked(OptFixButtonWidth);
        seButtonWidth->setValue(OptButtonWidth);
        cbShowBookmark->setChecked(OptShowBookmark);
        cmbBookmarkPos->setCurrentIndex(OptBookmarkPos);
        rgDispMode->SetItemIndex(OptBookmarkStyle);
        // Needed at the end: the guarded handlers skip their refresh while loading, and a box that
        // already has the stored state sends no signal.
        refreshPanels();
    }
    void StorePage() override
    {
        OptDispTopColor = btnDispTopColor->Color();
        OptShowLogo = cbShowLogo->isChecked();
        OptShowBmp = cbShowBmp->isChecked();
        OptBmpFile = InpBmpFile->text();
        // A list without a choice reports -1. The stored value then stays, which keeps -1 out of
        // the option; the position lists and the radio group below follow the same rule.
        if (cmbBmpType->currentIndex() >= 0) OptBmpType = cmbBmpType->currentIndex();
        OptShowTaskBar = cbShowTaskBar->isChecked();
        OptSendsInStatusBar = cbSendsInStatusBar->isChecked();
        if (cmbTaskBarPos->currentIndex() >= 0) OptTaskBarPos = cmbTaskBarPos->currentIndex();
        OptAutoTaskChange = cbAutoTaskChange->isChecked();
        OptFixButtonWidth = cbFixButtonWidth->isChecked();
        OptButtonWidth = seButtonWidth->value();
        OptShowBookmark = cbShowBookmark->isChecked();
        if (cmbBookmarkPos->currentIndex() >= 0) OptBookmarkPos = cmbBookmarkPos->currentIndex();
        if (rgDispMode->ItemIndex() >= 0) OptBookmarkStyle = rgDispMode->ItemIndex();
    }

private:
    // Derives the visibility from the checkboxes alone, so repeated calls give the same result.
    // The position controls give way when the task bar sits in the status bar, and the width
    // controls show only with a fixed button width.
    void refreshPanels()
    {
        pnlBmp->setVisible(cbShowBmp->isChecked());
        pnlTaskBar->setVisible(cbShowTaskBar->isChecked());
        // These two and the position controls below sit inside pnlTaskBar, so a hidden panel hides
        // them whatever is set here; their own setting counts once the panel shows.
        lblButtonWidth->setVisible(cbFixButtonWidth->isChecked());
        seButtonWidth->setVisible(cbFixButtonWidth->isChecked());
        lblTaskBarPos->setVisible(!cbSendsInStatusBar->isChecked());
        cmbTaskBarPos->setVisible(!cbSendsInStatusBar->isChecked());
        pnlBookmark->setVisible(cbShowBookmark->isChecked());
    }
    // The test of Loading comes first, so that filling the page from the options raises neither
    // the change report nor the flag. The flag records that the task bar was touched, apart from
    // the general report by Changed.
    void taskBarChanged()
    {
        if (State().Loading) return;
        Changed();
        State().TaskBarChanged = true;
        refreshPanels();
    }
    // Counterpart of taskBarChanged for the bookmarks, with a flag of its own.
    void bookmarkChanged()
    {
        if (State().Loading) return;
        Changed();
        State().BookmarkChanged = true;
        refreshPanels();
    }
    void btnBmpFileClick()
    {
        const QString current = InpBmpFile->text();
        // Bitmaps first when the field names one, else JPEG first.
        const bool bmp = QFileInfo(current).suffix().toUpper() == QStringLiteral("BMP");
        const QString bmpFilter = QStringLiteral("ビットマップ (*.bmp *.BMP)");
        const QString jpgFilter = QStringLiteral("JPEG イメージファイル (*.jpg *.JPG)");
        // The file dialog starts with the first filter of the list. Both photo.bmp and PHOTO.BMP
        // give the suffix BMP after toUpper and put bitmaps first; an empty field has no suffix
        // and puts JPEG first.
        const QString filter =
            bmp ? bmpFilter + QStringLiteral(";;") + jpgFilter : jpgFilter + QStringLiteral(";;") + bmpFilter;
        const QString start =
            IncludeBackslash(ExtractFileDirOrBase(OptBmpFile)) + QFileInfo(current).fileName();
        const QString chosen = fileChooser()(this, QStringLiteral("画像ファイルを開く"), start, filter);
        // A cancel ends here, before the existence test, which would otherwise report an empty
        // name.
        if (chosen.isEmpty()) return;
        if (!QFileInfo::exists(chosen)) {
            showFileNotFound(QFileInfo(chosen).fileName());
            return;
        }
        // textChanged reports the change, so Changed needs no call here.
        InpBmpFile->setText(chosen);
        InpBmpFile->setFocus();
    }

    TSetupColorButton* btnDispTopColor;
    QCheckBox *cbShowLogo, *cbShowBmp, *cbShowTaskBar, *cbSendsInStatusBar, *cbAutoTaskChange,
        *cbFixButtonWidth, *cbShowBookmark;
    QWidget *pnlBmp, *pnlTaskBar, *pnlBookmark;
    QLineEdit* InpBmpFile;
    QComboBox *cmbBmpType, *cmbTaskBarPos, *cmbBookmarkPos;
    QLabel *lblTaskBarPos, *lblButtonWidth;
    QSpinBox* seButtonWidth;
    TRadioGroup* rgDispMode;
};

// --- Text compare (9) -------------------------------------------------------------

struct CompareColor {
    const char* name;
    const char* caption;
    TColor* value;
    TColor def;
};

// The index ties a row to its slot in FButtons and, plus one, to the button's number: btnDelClr is
// 1 and btnLineModClr is 4.
const CompareColor kCompareColors[] = {
    {"btnDelClr", "左側のみ存在：", &OptDelClr, zelvar::core::rgbColor(255, 119, 187)},
    {"btnModClr", "相違行：", &OptChaClr, zelvar::core::rgbColor(138, 251, 111)},
    {"btnAddClr", "右側のみ存在：", &OptAddClr, zelvar::core::rgbColor(168, 204, 240)},
    {"btnLineModClr", "編集行：", &OptLineModClr, zelvar::core::clGray},
};

// Page 9 holds one colour button for each row of kCompareColors. Building, loading and storing
// walk the same table, so a new row needs no further code in this class.
class TComparePage : public TSetupPage {
public:
    explicit TComparePage(TSetupState& state) : TSetupPage(state, 9)
    {
        auto* v = new QVBoxLayout(this);
        auto* box = groupBox(this, QStringLiteral(" 表示色の設定 "));
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < int(std::size(kCompareColors)); ++i) {
            const CompareColor& c = kCompareColors[i];
            FButtons[i] = new TSetupColorButton(QLatin1String(c.name), i + 1, c.def, box);
            FButtons[i]->OnChange = [this](TSetupColorButton*) { Changed(); };
            // The captions hold Japanese text in UTF-8 and need fromUtf8; the plain ASCII names
            // can go through QLatin1String.
            grid->addWidget(label(box, QString::fromUtf8(c.caption)), i, 0);
            grid->addWidget(FButtons[i], i, 1, Qt::AlignLeft);
        }
        // The empty third column takes the spare width and keeps the buttons next to their
        // captions.
        grid->setColumnStretch(2, 1);
        v->addWidget(box);
        v->addWidget(label(this, QStringLiteral("※次回テキストの比較を行ったときに、有効となります。")));
        v->addStretch();
    }
    void LoadPage() override
    {
        for (int i = 0; i < int(std::size(kCompareColors)); ++i)
            FButtons[i]->SetColor(*kCompareColors[i].value);
    }
    void StorePage() override
    {
        for (int i = 0; i < int(std::size(kCompareColors)); ++i)
            *kCompareColors[i].value = FButtons[i]->Color();
    }

private:
    TSetupColorButton* FButtons[std::size(kCompareColors)] = {};
};

// --- Online account (10) ------------------------------------------------------------

class TAccountPage : public TSetupPage {
public:
    explicit TAccountPage(TSetupState& state) : TSetupPage(state, 10)
    {
        auto* v = new QVBoxLayout(this);
        v->addWidget(label(
            this, QStringLiteral("オンライン アカウントで、データベースの技術情報サイトを利用できます。")));
        v->addWidget(label(
            this, QStringLiteral("接続情報を設定すると、サイトへオート・ログインすることができます。")));
        v->addWidget(label(this, QStringLiteral("（※ユーザ登録が必要です。）")));
        cbAutoLogon = checkBox(this, "cbAutoLogon", QStringLiteral("オート・ログインする"));
        v->addWidget(cbAutoLogon);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(20, 0, 0, 0);
        lblOtnUserName = label(this, QStringLiteral("ユーザ名"), "lblOtnUserName");
        lblOtnPassWord = new TDblClickLabel(QStringLiteral("パスワード"), this);
        lblOtnPassWord->setObjectName(QStringLiteral("lblOtnPassWord"));
        InpOtnUserName = lineEdit(this, "InpOtnUserName");
        InpOtnPassWord = lineEdit(this, "InpOtnPassWord");
        InpOtnPassWord->setEchoMode(QLineEdit::Password);
        grid->addWidget(lblOtnUserName, 0, 0);
        grid->addWidget(InpOtnUserName, 0, 1);
        grid->addWidget(lblOtnPassWord, 1, 0);
        grid->addWidget(InpOtnPassWord, 1, 1);
        v->addLayout(grid);
        v->addStretch();
        // The echo mode changes only the display: text() returns the real password in both modes,
        // so StorePage is not affected. A disabled widget gets no mouse events, so the double
        // click works only while cbAutoLogon is checked.
        lblOtnPassWord->OnDblClick = [this] {
            InpOtnPassWord->setEchoMode(
                InpOtnPassWord->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        };
        connect(cbAutoLogon, &QCheckBox::toggled, this, [this] {
            Changed();
            enableFields();
        });
        connect(InpOtnUserName, &QLineEdit::textChanged, this, [this] { Changed(); });
        connect(InpOtnPassWord, &QLineEdit::textChanged, this, [this] { Changed(); });
    }
    void LoadPage() override
    {
        cbAutoLogon->setChecked(OptOtnAutoLogon);
        InpOtnUserName->setText(OptOtnUserName);
        InpOtnPassWord->setText(OptOtnPassword);
        // toggled does not fire when the box already has the stored state, so the fields are
        // brought in line here in any case.
        enableFields();
    }
    // Name and password are written even with automatic logon off, so both are still there when it
    // is turned on again.
    void StorePage() override
    {
        OptOtnAutoLogon = cbAutoLogon->isChecked();
        OptOtnUserName = InpOtnUserName->text();
        OptOtnPassword = InpOtnPassWord->text();
    }

private:
    void enableFields()
    {
        const bool on = cbAutoLogon->isChecked();
        // The casts give the list one element type; with label and line edit pointers mixed the
        // compiler could not deduce it.
        for (QWidget* w : {static_cast<QWidget*>(lblOtnUserName), static_cast<QWidget*>(lblOtnPassWord),
                           static_cast<QWidget*>(InpOtnUserName), static_cast<QWidget*>(InpOtnPassWord)})
            w->setEnabled(on);
    }

    QCheckBox* cbAutoLogon;
    QLabel* lblOtnUserName;
    TDblClickLabel* lblOtnPassWord;
    QLineEdit *InpOtnUserName, *InpOtnPassWord;
};

} // namespace

namespace zelvar::shell::setup {
// No parent is passed to the new page, here or in the three functions below. The caller receives a
// raw pointer and has to take ownership, for instance by placing the page in a parent widget.
TSetupPage* createToolsPage(TSetupState& state)
{
    return new TToolsPage(state);
}
TSetupPage* createDesktopPage(TSetupState& state)
{
    return new TDesktopPage(state);
}
TSetupPage* createComparePage(TSetupState& state)
{
    return new TComparePage(state);
}
TSetupPage* createAccountPage(TSetupState& state)
{
    return new TAccountPage(state);
}
} // namespace zelvar::shell::setup

// For 3 and 8 to 10 the number is the one that the page's constructor hands to TSetupPage, so the
// two have to be changed together. nullptr tells the caller that the number does not belong to
// this group, and no page is made then.
TSetupPage* CreateMoreSetupPage(int number, TSetupState& state)
{
    switch (number) {
    case 3:
        return createToolsPage(state);
    case 8:
        return createDesktopPage(state);
    case 9:
        return createComparePage(state);
    case 10:
        return createAccountPage(state);
    case 11:
        return createFormatPage(state);
    case 12:
        return createCompletionPage(state);
    case 13:
        return createNetworkPage(state);
    default:
        return nullptr;
    }
}
