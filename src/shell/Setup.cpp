/*
 * Builds the options dialog and carries its values between the page widgets and the program's
 * settings. The constructor asks the page factories for each page, fills them through LoadAllPages
 * and shows the requested one. OK and Apply both run btnOKClick, which checks the fields, updates
 * the start-up entry, stores the pages, saves the sections and then refreshes the main window, in
 * that order. The pages share FState with the dialog: its Loading flag quiets their handlers, and
 * its two changed flags decide whether the task bar and the bookmark bar are rebuilt. Whether
 * Apply is enabled serves as the mark that there is something to store.
 */
#include "Setup.h"

#include "BackgroundRuns.h"
#include "ClipboardHistory.h"
#include "Main.h"
#include "SetupPageEditor.h"
#include "SetupPagesBasic.h"
#include "WindowOpeners.h"

#include "components/DecorControls.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Indexed by page number minus one, in step with PageNames below. The same numbers go to the page
// factories and stand in the checks of ValidateSettings, so moving an entry means changing all of
// them.
const char* const PageCaptions[13] = {"起動",
                                      "全般",
                                      "オラクルユーティリティ",
                                      "エディタ設定",
                                      "データ出力",
                                      "定義情報出力",
                                      "データシート",
                                      "タスクバー/デスクトップ",
                                      "テキスト比較",
                                      "オンライン アカウント",
                                      "ＳＱＬフォーマット設定",
                                      "入力支援",
                                      "ネットワーク接続"};
const char* const PageNames[13] = {"tabStarting",    "tabIndication", "tabOraUtility", "tabEditor",
                                   "tabFolder",      "tabDefOutput",  "tabDataSheet",  "tabDiskTop",
                                   "tabCompareText", "tabOTN",        "tabFormater",   "tabComplemen",
                                   "tabNetwork"};

const QString NotSetMessage = QStringLiteral("%1 が設定されていません！");
const QString NotFoundMessage = QStringLiteral("ファイル ｢%1｣ は、見つかりません。");

} // namespace

// Page numbers count from 1: 4 gives PageCaptions[3], "エディタ設定", while 0 and 14 give an empty
// string.
QString TfrmSetup::PageCaption(int number)
{
    return number >= 1 && number <= 13 ? QString::fromUtf8(PageCaptions[number - 1]) : QString();
}

TfrmSetup::TfrmSetup(QWidget* owner, int page) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("オプション"));
    resize(900, 640);

    EnvironmentTree = new QTreeWidget;
    EnvironmentTree->setObjectName(QStringLiteral("EnvironmentTree"));
    EnvironmentTree->setHeaderLabel(QStringLiteral("設定の対象"));
    EnvironmentTree->setRootIsDecorated(false);
    EnvironmentTree->setFixedWidth(200);
    PageSetup = new QStackedWidget;
    PageSetup->setObjectName(QStringLiteral("PageSetup"));
    gbxLeftTop = new TGradBox;
    gbxLeftTop->setObjectName(QStringLiteral("gbxLeftTop"));
    gbxLeftTop->SetGradStyle(gsLeftRight);
    gbxLeftTop->SetTopColor(QColor(0, 0, 128));
    gbxLeftTop->SetLastColor(palette().color(QPalette::Window));
    gbxLeftTop->SetBackFont(Qt::white);
    gbxLeftTop->setFixedHeight(36);
    gbxLeftTop->SetFont3D(false);
    QPalette captionPalette = gbxLeftTop->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::white);
    gbxLeftTop->setPalette(captionPalette);
    gbxLeftTop->SetCaptionLeft(10);
    gbxLeftTop->SetCaptionTop(4);

    // The pages get at the Apply button through FState, so it has to exist before the page
    // factories below are called.
    FState.btnAPPLY = btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"));
    btnAPPLY->setObjectName(QStringLiteral("btnAPPLY"));
    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル(&C)"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblProduct = new QLabel(QStringLiteral("Zelvar"));
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(1); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { btnOKClick(3); });
    // Cancel bypasses btnOKClick, so nothing is stored or saved by it; what an earlier Apply
    // stored stays.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The factories are tried in turn and the first that returns a widget supplies the page. The
    // plain QWidget at the end keeps the stack, the tree and FPages at thirteen entries, so number
    // - 1 is a valid index in all three.
    for (int n = 1; n <= 13; ++n) {
        QWidget* built = CreateBasicSetupPage(n, FState);
        if (!built && n == 4) built = CreateEditorSetupPage(FState);
        if (!built) built = CreateOutputSetupPage(n, FState);
        if (!built) built = CreateMoreSetupPage(n, FState);
        if (!built) built = new QWidget;
        built->setObjectName(QLatin1String(PageNames[n - 1]));
        FPages[n - 1] = built;
        PageSetup->addWidget(built);
        auto* node = new QTreeWidgetItem(EnvironmentTree, {PageCaption(n)});
        // EnvironmentTreeChange reads the page number back from this role.
        node->setData(0, Qt::UserRole, n);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(gbxLeftTop);
    right->addWidget(PageSetup, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(EnvironmentTree);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblProduct);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnAPPLY);
    // Installing the layout on the dialog makes the widgets created without a parent its
    // descendants. field() depends on that, since findChild searches only below the dialog.
    auto* top = new QVBoxLayout(this);
    top->addLayout(body, 1);
    top->addLayout(buttons);

    connect(EnvironmentTree, &QTreeWidget::currentItemChanged, this, [this] { EnvironmentTreeChange(); });

    FState.TaskBarChanged = false;
    FState.BookmarkChanged = false;
    LoadAllPages();
    ShowPage(page);
}

QWidget* TfrmSetup::Page(int number) const
{
    return number >= 1 && number <= 13 ? FPages[number - 1] : nullptr;
}

// Selecting another node already runs EnvironmentTreeChange. Page and caption are set here as well
// because no signal comes when the node is current already.
void TfrmSetup::ShowPage(int number)
{
    if (number < 1 || number > 13) return;
    EnvironmentTree->setCurrentItem(EnvironmentTree->topLevelItem(number - 1));
    PageSetup->setCurrentIndex(number - 1);
    gbxLeftTop->SetCaption(PageCaption(number));
}

int TfrmSetup::ActivePage() const
{
    return PageSetup->currentIndex() + 1;
}

void TfrmSetup::EnvironmentTreeChange()
{
    if (QTreeWidgetItem* node = EnvironmentTree->currentItem()) {
        const int number = node->data(0, Qt::UserRole).toInt();
        PageSetup->setCurrentIndex(number - 1);
        gbxLeftTop->SetCaption(PageCaption(number));
    }
}

void TfrmSetup::LoadAllPages()
{
    // While loading, handlers that show messages or enable Apply do nothing.
    FState.Loading = true;
    // The cast passes over the plain placeholder widgets, which have nothing to load.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        if (auto* page = dynamic_cast<TSetupPage*>(FPages[n - 1])) page->LoadPage();
    FState.Loading = false;
    // Freshly loaded pages equal the stored values, so btnOKClick must find nothing to store until
    // a page enables the button again.
    btnAPPLY->setEnabled(false);
}

// Searches all levels below the dialog for a widget of this type and object name. The result is
// null when there is none, and callers must test for it.
template <typename T> T* TfrmSetup::field(const char* name) const
{
    return findChild<T*>(QLatin1String(name));
}

// The page is brought up first, so that the field is in view when the message appears and can take
// the focus afterwards. The constant false lets a check return this call directly.
bool TfrmSetup::failCheck(int page, QWidget* field, const QString& message, int kind)
{
    ShowPage(page);
    ShowMsg(message, kind);
    if (field) field->setFocus();
    return false;
}

bool TfrmSetup::ValidateSettings()
{
    struct Required {
        int page;
        const char* name;
        const char* caption;
    };
    // Fields of pages that are not built are not checked.
    auto empty = [this](const char* name) {
        // Null means either that the field doesn't exist or that it has text; both let the check
        // go on. Blanks count as text.
        auto* edit = field<QLineEdit>(name);
        return edit && edit->text().isEmpty() ? edit : nullptr;
    };
    // Kept apart from the larger table below so that the macro folder is reported before the
    // Oracle home.
    const Required first[] = {{2, "InpMacroFolder", "マクロ･フォルダ"}};
    for (const auto& r : first)
        if (auto* e = empty(r.name))
            return failCheck(r.page, e, NotSetMessage.arg(QString::fromUtf8(r.caption)));
    auto* instant = field<QCheckBox>("cbInstantClient");
    auto* home = field<QLineEdit>("InpOracleHome");
    if (instant && instant->isChecked() && home && home->text().isEmpty())
        return failCheck(
            2, home,
            QStringLiteral("インスタント クライアントを使用する場合は、ORACLE_HOMEの設定は必須です！"));
    const Required required[] = {
        {2, "InpExplanTable", "実行計画テーブル"},      {2, "InpStatementId", "実行計画ステートメントＩＤ"},
        {5, "InpOutFolder", "データ出力フォルダ"},      {6, "InpFileFolder", "スクリプト･ファイルフォルダ"},
        {6, "InpDefFolder", "仕様書出力フォルダ"},      {6, "InpDefFile", "定義ファイル"},
        {6, "InpFavoritesFolder", "お気に入りフォルダ"}};
    for (const auto& r : required)
        if (auto* e = empty(r.name))
            return failCheck(r.page, e, NotSetMessage.arg(QString::fromUtf8(r.caption)));

    // A missing folder is offered for creation; the check fails either way, so that
    // the user sees what was made before a second OK passes.
    const Required folders[] = {{2, "InpMacroFolder", "マクロ"},
                                {5, "InpOutFolder", "データ出力"},
                                {6, "InpFileFolder", "スクリプト･ファイル"},
                                {6, "InpDefFolder", "仕様書出力"},
                                {6, "InpFavoritesFolder", "お気に入り"}};
    // An empty path can't get here, since all five fields were tested for text above. An existing
    // file of that name is not a folder and counts as missing.
    for (const auto& r : folders) {
        auto* edit = field<QLineEdit>(r.name);
        if (!edit || QFileInfo(edit->text()).isDir()) continue;
        ShowPage(r.page);
        ConfirmForceFolder(QString::fromUtf8(r.caption), edit->text());
        edit->setFocus();
        return false;
    }
    if (auto* def = field<QLineEdit>("InpDefFile"); def && !QFileInfo::exists(def->text()))
        return failCheck(6, def, NotFoundMessage.arg(QFileInfo(def->text()).fileName()));
    auto* showBmp = field<QCheckBox>("cbShowBmp");
    auto* bmp = field<QLineEdit>("InpBmpFile");
    // The picture matters only while its box is ticked, so an outdated path does not block OK
    // otherwise.
    if (showBmp && showBmp->isChecked() && bmp) {
        if (bmp->text().isEmpty())
            return failCheck(8, bmp, NotSetMessage.arg(QStringLiteral("画像ファイル")));
        if (!QFileInfo::exists(bmp->text()))
            return failCheck(8, bmp, NotFoundMessage.arg(QFileInfo(bmp->text()).fileName()));
    }
    return true;
}

void TfrmSetup::btnOKClick(int tag)
{
    // The clipboard watch follows the stored value however the handling ends.
    struct Rehook {
        ~Rehook() { zelvar::shell::HookClipboardViewer(); }
    } rehook;
    if (!ValidateSettings()) return;
    // With Apply disabled, OK has only the checks to pass before it closes the dialog.
    if (btnAPPLY->isEnabled()) {
        // Bars whose settings changed are taken down while the old values are still in force;
        // ApplyToWindows builds them again from the new ones.
        if (FState.BookmarkChanged && frmMain) frmMain->FreeBookmarkBar();
        if (FState.TaskBarChanged && frmMain) frmMain->FreeTaskBar();
        // Must come before StoreAllPages, because it compares the box with the old stored value.
        // On failure nothing has been stored, Apply stays enabled and the changed flags stay set,
        // so the user can try again.
        if (!UpdateStartupShortcut()) {
            // The bars removed above come back as they were before the dialog.
            if (frmMain) {
                if (FState.TaskBarChanged) {
                    frmMain->CreateTaskBar();
                    frmMain->RebuildTaskBarTabs();
                }
                if (FState.BookmarkChanged) {
                    frmMain->CreateBookmarkBar();
                    frmMain->LoadBookmarks();
                }
            }
            ShowMsg(QStringLiteral("リンクの%1に失敗しました！").arg(QStringLiteral("作成")), 1);
            return;
        }
        StoreAllPages();
        SaveAllSections();
        ApplyToWindows();
    }
    // Apply comes with tag 3 and leaves the dialog open.
    if (tag == 1) accept();
}

// Acts only on a difference: stored off and box ticked creates the entry, stored on and box
// cleared deletes it. A failed deletion is reported but still gives true, so the other settings
// are stored all the same.
bool TfrmSetup::UpdateStartupShortcut()
{
    auto* box = field<QCheckBox>("cbxExeStartup");
    if (!box) return true;
    const QString folder = GetSpecialFolder(CSIDL_STARTUP);
    if (!OptExeStartup && box->isChecked()) {
        // The autostart folder need not exist yet.
        QDir().mkpath(folder);
        return CreateShortcut(ProgramFolder + QStringLiteral("/Telo32"), folder);
    }
    if (OptExeStartup && !box->isChecked()) {
        const QString path = zelvar::shell::startupShortcutPath();
        if (QFileInfo::exists(path) && !QFile::remove(path))
            ShowMsg(QStringLiteral("リンクの%1に失敗しました！").arg(QStringLiteral("削除")), 1);
    }
    return true;
}

void TfrmSetup::StoreAllPages()
{
    // Storing runs under the same flag as loading, which keeps the pages' handlers quiet
    // meanwhile.
    FState.Loading = true;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        if (auto* page = dynamic_cast<TSetupPage*>(FPages[n - 1])) page->StorePage();
    FState.Loading = false;
    btnAPPLY->setEnabled(false);
}

// Writes all thirteen sections, whichever page was changed. The pages must have been stored
// before.
void TfrmSetup::SaveAllSections()
{
    SaveStartupSettings();
    SaveDefaultSettings();
    SaveOraUtilityPaths();
    SaveEditorSettings();
    SaveFolderSettings();
    SaveDefOutputSettings();
    SaveDataSheetSettings();
    SaveDeskTopSettings();
    SaveCompareColors();
    SaveOtnSettings();
    SaveFormatterSettings();
    SaveComplementSettings();
    SaveNetworkSettings();
}

void TfrmSetup::ApplyToWindows()
{
    TfrmMain* main = frmMain;
    if (!main) return;
    if (FState.TaskBarChanged) {
        main->CreateTaskBar();
        main->RebuildTaskBarTabs();
    }
    if (FState.BookmarkChanged) {
        // Positions 0 and 1 give a bar across the full width and an eighth of the height; the
        // others give one of full height and a twelfth of the width. For a client area of 1280 by
        // 804, position 0 makes it 1280 by 101 (100.5 rounded up) and position 2 makes it 107 by
        // 804.
        const QSize client = main->ClientArea ? main->ClientArea->size() : main->size();
        if (OptBookmarkPos == 0 || OptBookmarkPos == 1) {
            OptBookmarkHeight = int(std::lround(client.height() / 8.0));
            OptBookmarkWidth = client.width();
        } else {
            OptBookmarkHeight = client.height();
            OptBookmarkWidth = int(std::lround(client.width() / 12.0));
        }
        main->CreateBookmarkBar();
        main->LoadBookmarks();
    }
    // Cleared so that a later Apply in the same showing doesn't rebuild bars that were not touched
    // again.
    FState.TaskBarChanged = false;
    FState.BookmarkChanged = false;
    if (OptShowLogo) main->PlaceLogo();
    main->ApplyDateTimeFormats();
    main->ApplyDataSettingsToWindows();
    main->ApplyEditorSettingsToEditors();
    main->ApplyDesktopLook();
    StartCompletionLoader();
    main->ApplyListOptionsToObjectLists();
}

namespace zelvar::shell {

QString startupShortcutPath()
{
    return GetSpecialFolder(CSIDL_STARTUP) + QStringLiteral("/Telo32.desktop");
}

void registerSetupDialog()
{
    WindowClass cls;
    // The dialog lives only for this call. The result is 1 after OK and 0 after Cancel, even when
    // Apply stored values in between, so 0 does not mean that nothing changed.
    cls.showModal = [](const WindowArgs& args) {
        TfrmSetup dialog(args.owner, args.page);
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    };
    registerWindowClass(QStringLiteral("TfrmSetup"), std::move(cls));
}

} // namespace zelvar::shell
