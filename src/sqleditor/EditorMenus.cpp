// The SQL editor's file buttons, its editor pop-up and the menus built from files:
// recent files, favourites, the other editors to compare with and the source
// conversions of TELO.CPY.
#include "sqleditor/EditorKeys.h"
#include "core/ProgramLists.h"
#include "shell/ClipboardHistory.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePane.h"
#include "sqleditor/SidePaneIcons.h"
#include "sqleditor/TextConversions.h"

#include "components/EditorEx.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "components/SourceConvMenu.h"
#include "core/SourceTemplates.h"
#include "platform/IniFile.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

using namespace zelvar::sqleditor;

namespace {
QToolButton* fileButton(QWidget* panel, int at, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(panel);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    static_cast<QBoxLayout*>(panel->layout())->insertWidget(at, b);
    return b;
}

QAction* menuAction(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

QMenu* subMenu(QMenu* menu, const char* name, const QString& text)
{
    QMenu* m = menu->addMenu(text);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    return m;
}

// The windows' shortcuts act while the focus is anywhere inside the editor window.
void shortcut(QWidget* window, const QKeySequence& keys, std::function<void()> handler)
{
    auto* a = new QAction(window);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, window, std::move(handler));
    window->addAction(a);
}
} // namespace

void TfrmSQLEditor::createFileCommands()
{
    auto* bar = static_cast<QBoxLayout*>(pnlEditorButton1->layout());
    int at = bar->indexOf(btnGO) + 1;
    btnSQLPrior =
        fileButton(pnlEditorButton1, at++, "btnSQLPrior", QStringLiteral("前"), QStringLiteral("前 (Alt+←)"));
    btnSQLNext =
        fileButton(pnlEditorButton1, at++, "btnSQLNext", QStringLiteral("次"), QStringLiteral("次 (Alt+→)"));
    btnHistory = fileButton(pnlEditorButton1, at++, "btnHistory", QStringLiteral("履歴"),
                            QStringLiteral("SQL実行履歴 (F7)"));
    btnSQLClear = fileButton(pnlEditorButton1, at++, "btnSQLClear", QStringLiteral("クリア"),
                             QStringLiteral("SQL文クリア (Ctrl+Del)"));
    btnPrint = fileButton(pnlEditorButton1, at++, "btnPrint", QStringLiteral("印刷"), QStringLiteral("印刷"));
    btnPreview = fileButton(pnlEditorButton1, at++, "btnPreview", QStringLiteral("印刷プレビュー"),
                            QStringLiteral("印刷プレビュー"));
    btnExportData = fileButton(pnlEditorButton1, at++, "btnExportData", QStringLiteral("データ出力"),
                               QStringLiteral("データ出力"));
    // The data output dialog is a window of its own: the button waits for it.
    zelvar::shell::bindCommandTargets(btnExportData, {QStringLiteral("TfrmExportData")});
    at = bar->indexOf(btnEnd);
    btnSave = fileButton(pnlEditorButton1, at++, "btnSave", QStringLiteral("保存"),
                         QStringLiteral("上書き保存 (Ctrl+S)"));
    btnOpen = fileButton(pnlEditorButton1, at++, "btnOpen", QStringLiteral("開く"),
                         QStringLiteral("ファイルを開く"));
    btnNew = fileButton(pnlEditorButton1, at++, "btnNew", QStringLiteral("新規"), QStringLiteral("新規作成"));
    HistoryPopup = new QMenu(btnOpen);
    HistoryPopup->setObjectName(QStringLiteral("HistoryPopup"));
    btnOpen->setMenu(HistoryPopup);
    btnOpen->setPopupMode(QToolButton::MenuButtonPopup);
    connect(HistoryPopup, &QMenu::aboutToShow, this, [this] { BuildFileHistoryMenu(HistoryPopup); });

    connect(btnSQLPrior, &QToolButton::clicked, this, [this] { btnSQLPriorClick(); });
    connect(btnSQLNext, &QToolButton::clicked, this, [this] { btnSQLNextClick(); });
    connect(btnHistory, &QToolButton::clicked, this, [this] { btnHistoryClick(); });
    connect(btnSQLClear, &QToolButton::clicked, this, [this] { btnSQLClearClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnPreview, &QToolButton::clicked, this, [this] { btnPreviewClick(); });
    connect(btnExportData, &QToolButton::clicked, this, [this] { btnExportDataClick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnNew, &QToolButton::clicked, this, [this] { btnNewClick(); });
    btnExtension->setProperty("Tag", 0);

    // The editor views let these keys go (newEditorView): the window's commands get them.
    const QList<QKeySequence> keys = zelvar::sqleditor::windowCommandKeys();
    const std::function<void()> commands[] = {[this] { btnSQLPriorClick(); }, [this] { btnSQLNextClick(); },
                                              [this] { btnHistoryClick(); }, [this] { btnSQLClearClick(); },
                                              [this] { btnSaveClick(); }};
    for (int k = 0; k < keys.size(); ++k)
        shortcut(this, keys[k], commands[k]);

    // The editing commands may have made the menu with its clipboard and undo items
    // already; the file items follow them.
    if (!EditorPopup) {
        EditorPopup = new QMenu(this);
        EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    }
    if (!EditorPopup->findChild<QAction*>(QStringLiteral("Undo1"))) {
        connect(menuAction(EditorPopup, "Undo1", QStringLiteral("取り消し")), &QAction::triggered, this,
                [this] { Undo1Click(); });
        connect(menuAction(EditorPopup, "Redo1", QStringLiteral("やり直し")), &QAction::triggered, this,
                [this] { Redo1Click(); });
        EditorPopup->addSeparator();
        connect(menuAction(EditorPopup, "Cut1", QStringLiteral("切り取り")), &QAction::triggered, this,
                [this] { Cut1Click(); });
        connect(menuAction(EditorPopup, "Copy1", QStringLiteral("コピー")), &QAction::triggered, this,
                [this] { Copy1Click(); });
        connect(menuAction(EditorPopup, "Paste1", QStringLiteral("貼り付け")), &QAction::triggered, this,
                [this] { Paste1Click(); });
        connect(menuAction(EditorPopup, "SelectAll1", QStringLiteral("すべて選択")), &QAction::triggered,
                this, [this] { SelectAll1Click(); });
    }
    EditorPopup->addSeparator();
    connect(menuAction(EditorPopup, "New1", QStringLiteral("新規作成(&N)")), &QAction::triggered, this,
            [this] { btnNewClick(); });
    connect(menuAction(EditorPopup, "Open1", QStringLiteral("開く(&O)...")), &QAction::triggered, this,
            [this] { btnOpenClick(); });
    FileHistory1 = subMenu(EditorPopup, "FileHistory1", QStringLiteral("ファイル履歴から開く"));
    Favorites1 = subMenu(EditorPopup, "Favorites1", QStringLiteral("お気に入りから開く"));
    connect(menuAction(EditorPopup, "Replacement1", QStringLiteral("上書き保存")), &QAction::triggered, this,
            [this] { Replacement1Click(); });
    connect(menuAction(EditorPopup, "Save1", QStringLiteral("名前を付けて保存...")), &QAction::triggered,
            this, [this] { btnSaveClick(); });
    connect(menuAction(EditorPopup, "AddFavorites2", QStringLiteral("お気に入りに追加(&A)...")),
            &QAction::triggered, this, [this] {
                if (pnlTeloWindow) pnlTeloWindow->AddFavorites1Click();
            });
    CompareText1 = subMenu(EditorPopup, "CompareText1", QStringLiteral("テキストの比較"));
    EditorPopup->addSeparator();
    SourceConv1 = subMenu(EditorPopup, "SourceConv1", QStringLiteral("ソース変換"));
    connect(menuAction(EditorPopup, "SelCount1", QStringLiteral("選択文字数をカウント")), &QAction::triggered,
            this, [this] { SelCount1Click(); });
    QAction* showPropertie = menuAction(EditorPopup, "ShowPropertie1", QStringLiteral("定義情報の表示..."));
    connect(showPropertie, &QAction::triggered, this, [this] { ShowPropertie1Click(); });
    zelvar::shell::bindCommandTargets(showPropertie, zelvar::shell::propertyDialogClasses());
    zelvar::shell::bindCommandTargets(CompareText1->menuAction(), {QStringLiteral("TfrmCompareText")});
    EditorPopup->addSeparator();
    connect(menuAction(EditorPopup, "Option1", QStringLiteral("オプション...")), &QAction::triggered, this,
            [this] { Option1Click(); });
    BuildSourceConvMenu();

    connect(EditorPopup, &QMenu::aboutToShow, this, [this] { EditorPopupPopup(); });
    AttachEditorPopup(SQLText);

    // The paste button's drop-down: the clipboard history commands, idle until the
    // program keeps a clipboard history.
    PastePopupPopup = new QMenu(this);
    PastePopupPopup->setObjectName(QStringLiteral("PastePopupPopup"));
    connect(menuAction(PastePopupPopup, "ShowClipCatcher1", QStringLiteral("クリップボード履歴...")),
            &QAction::triggered, this, [this] { ShowClipCatcher1Click(); });
    connect(menuAction(PastePopupPopup, "DeleteClipCatcher1", QStringLiteral("履歴の削除")),
            &QAction::triggered, this, [] { ClearClipboardHistory(ClipboardHistory); });
    connect(PastePopupPopup, &QMenu::aboutToShow, this, [this] { PastePopupPopupPopup(); });
    if (auto* paste = findChild<QToolButton*>(QStringLiteral("btnPaste"))) {
        paste->setMenu(PastePopupPopup);
        paste->setPopupMode(QToolButton::MenuButtonPopup);
    }
    createMainMenus();
}

void TfrmSQLEditor::createMainMenus()
{
    // Group 15: after the main window's File menu. Their keys are the window's own
    // shortcuts, so the items only name them.
    miSQL = new QMenu(QStringLiteral("SQL(&S)"), this);
    miSQL->setObjectName(QStringLiteral("miSQL"));
    miSQL->setProperty("GroupIndex", 15);
    connect(menuAction(miSQL, "sExecSQL", QStringLiteral("SQL 実行(&G)")), &QAction::triggered, this,
            [this] { QueryGoExecute(); });
    connect(menuAction(miSQL, "sExplan", QStringLiteral("実行計画の表示")), &QAction::triggered, this,
            [this] { ExplanGoExecute(); });
    miSQL->addSeparator();
    connect(menuAction(miSQL, "sSQLPrior", QStringLiteral("前 (Alt+←)")), &QAction::triggered, this,
            [this] { btnSQLPriorClick(); });
    connect(menuAction(miSQL, "sSQLNext", QStringLiteral("次 (Alt+→)")), &QAction::triggered, this,
            [this] { btnSQLNextClick(); });
    connect(menuAction(miSQL, "sHistory", QStringLiteral("SQL実行履歴 (F7)")), &QAction::triggered, this,
            [this] { btnHistoryClick(); });
    connect(menuAction(miSQL, "sSQLClear", QStringLiteral("SQL文クリア (Ctrl+Del)")), &QAction::triggered,
            this, [this] { btnSQLClearClick(); });
    connect(miSQL, &QMenu::aboutToShow, this, [this] { miSQLClick(); });

    miFavorites = new QMenu(QStringLiteral("お気に入り(&A)"), this);
    miFavorites->setObjectName(QStringLiteral("miFavorites"));
    miFavorites->setProperty("GroupIndex", 16);
    connect(menuAction(miFavorites, "AddFavorites3", QStringLiteral("お気に入りに追加(&A)...")),
            &QAction::triggered, this, [this] {
                if (pnlTeloWindow) pnlTeloWindow->AddFavorites1Click();
            });
    QMenu* open = subMenu(miFavorites, "Favorites3", QStringLiteral("お気に入りから開く"));
    connect(miFavorites, &QMenu::aboutToShow, this, [this, open] {
        miFavoritesClick();
        FillFavoritesMenu(open);
    });
}

void TfrmSQLEditor::miSQLClick()
{
    const bool text = ActiveEditor()->length() > 0;
    for (const char* name : {"sSQLClear", "sExecSQL", "sExplan"})
        if (auto* a = miSQL->findChild<QAction*>(QLatin1String(name))) a->setVisible(text);
    // The history steps as their buttons.
    const std::pair<const char*, QToolButton*> steps[] = {
        {"sSQLPrior", btnSQLPrior}, {"sSQLNext", btnSQLNext}, {"sHistory", btnHistory}};
    for (const auto& [name, button] : steps)
        if (auto* a = miSQL->findChild<QAction*>(QLatin1String(name))) a->setEnabled(button->isEnabled());
}

void TfrmSQLEditor::miFavoritesClick()
{
    if (auto* a = miFavorites->findChild<QAction*>(QStringLiteral("AddFavorites3")))
        a->setVisible(ActiveEditor()->length() > 0 && ResultCurrent);
}

void TfrmSQLEditor::PastePopupPopupPopup()
{
    auto* show = PastePopupPopup->findChild<QAction*>(QStringLiteral("ShowClipCatcher1"));
    auto* del = PastePopupPopup->findChild<QAction*>(QStringLiteral("DeleteClipCatcher1"));
    show->setEnabled(!ClipboardHistory.isEmpty());
    del->setVisible(show->isEnabled());
}

void TfrmSQLEditor::SavePoint1Click()
{
    // Back to where the last search started, that row in the middle of the view.
    TEditorEx* view = ActiveEditor();
    view->setCursorPosition(SearchStartRow, SearchStartColumn);
    const int visible = int(view->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    view->setFirstVisibleLine(std::max(0, SearchStartRow - visible / 2));
}

void TfrmSQLEditor::ShowClipCatcher1Click()
{
    zelvar::shell::ReplaceWithClipboardHistoryText(this, ActiveEditor(), [](const QString& text) {
        return zelvar::sqleditor::ConvertPlaceholders(text);
    });
    UpdateCommandStates();
}

void TfrmSQLEditor::AttachEditorPopup(TEditorEx* view)
{
    if (!view || view->contextMenuPolicy() == Qt::CustomContextMenu) return;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        // The commands act on the pane that has the focus: the one clicked.
        view->setFocus(Qt::PopupFocusReason);
        EditorPopup->popup(view->viewport()->mapToGlobal(pos));
    });
}

void TfrmSQLEditor::EditorPopupPopup()
{
    TEditorEx* view = ActiveEditor();
    const bool text = view->length() > 0;
    const bool sel = view->hasSelectedText();
    auto* prohibit = findChild<QToolButton*>(QStringLiteral("btnEditProhibit"));
    const bool ro = (prohibit && prohibit->isChecked()) || view->isReadOnly();
    const auto item = [this](const char* name) {
        return EditorPopup->findChild<QAction*>(QLatin1String(name));
    };
    // Items of other command groups are looked up by name: they follow once added.
    const auto show = [&](const char* name, bool visible) {
        if (QAction* a = item(name)) a->setVisible(visible);
    };
    show("Undo1", view->isUndoAvailable() && !ro);
    show("Redo1", view->isRedoAvailable() && !ro);
    show("Cut1", sel && !ro);
    show("Copy1", sel);
    if (QAction* paste = item("Paste1"))
        paste->setEnabled(!QApplication::clipboard()->text().isEmpty() && !ro);
    show("SelectAll1", view->selectedText().length() < view->text().length() || !text);
    show("Find1", text);
    show("FindNext1", text && !view->FindString().isEmpty());
    show("FindPrior1", text && !view->FindString().isEmpty());
    show("Replace1", text && !ro);
    show("SavePoint1", SearchStarted);
    for (const char* name : {"SetRowMarks1", "JumpRowMarks1", "JumpHome1", "JumpEnd1", "JumpRow1"})
        show(name, text && !sel);
    for (const char* name :
         {"ConvCharKind1", "StrConv1", "SelCount1", "TabIndent1", "TabUnIndent1", "UpperCase1", "LowerCase1",
          "ChangeCase1", "InitCap1", "ConvToTab2", "ConvToSpace2"})
        show(name, sel && !ro);
    for (const char* name : {"Comment1", "UnComment1", "Formater1"})
        show(name, !ro);
    show("Macro1", !sel && !IsSplit());
    show("ShowPropertie1", text);
    show("AddFavorites2", text && ResultCurrent);
    BuildFileHistoryMenu(FileHistory1);
    FileHistory1->menuAction()->setVisible(!SqlFileHistory.isEmpty());
    FillFavoritesMenu(Favorites1);
    FillCompareMenu(CompareText1);
    CompareText1->menuAction()->setVisible(!ComparePartners.isEmpty());
}

void TfrmSQLEditor::Option1Click()
{
    if (frmMain && frmMain->ShowOptionsDialog(4) == 1) frmMain->ApplyEditorSettingsToEditors();
    UpdateCommandStates();
}

void TfrmSQLEditor::ShowPropertie1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->length() == 0 || !frmMain) return;
    const QString name = view->hasSelectedText() ? view->selectedText() : frmMain->GetWordAtCaret(view);
    frmMain->ShowPropertiesByName(name);
}

void TfrmSQLEditor::SelCount1Click()
{
    ShowSelectionLength(ActiveEditor()->selectedText());
}

void TfrmSQLEditor::BuildSourceConvMenu()
{
    zelvar::components::BuildSourceConvMenu(SourceConv1, [this] { return ActiveEditor()->selectedText(); });
}

// --- menus built from files and windows -----------------------------------------------------

void TfrmSQLEditor::BuildFileHistoryMenu(QMenu* menu)
{
    menu->clear();
    if (SqlFileHistory.isEmpty()) return;
    for (int i = 0; i < SqlFileHistory.size(); ++i) {
        QString caption = FileHistoryKey(i).isEmpty()
                              ? QStringLiteral("%1").arg(SqlFileHistory[i])
                              : QStringLiteral("&%1 %2").arg(FileHistoryKey(i), SqlFileHistory[i]);
        QAction* a = menu->addAction(caption);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { FileHistoryItemClick(i); });
    }
    menu->addSeparator();
    QAction* del = menu->addAction(sidePaneIcon(siDeleteHistory), QStringLiteral("履歴削除(&C)..."));
    del->setObjectName(QStringLiteral("DeleteFileHistory1"));
    connect(del, &QAction::triggered, this, [this] { DeleteFileHistoryClick(); });
}

void TfrmSQLEditor::FillFavoritesMenu(QMenu* menu)
{
    menu->clear();
    QStringList files;
    ListFiles(IncludeBackslash(OptFavoritesFolder) + QStringLiteral("*.") + OptSqlFileExt,
              faAnyFile & ~faDirectory, files);
    for (int i = 0; i < files.size(); ++i) {
        const QString caption = ExtractFileBaseName(files[i]);
        QAction* a = menu->addAction(caption);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, caption] { OpenFavoriteItem(caption); });
    }
    auto* prohibit = findChild<QToolButton*>(QStringLiteral("btnEditProhibit"));
    menu->menuAction()->setVisible(!(prohibit && prohibit->isChecked()) && !files.isEmpty());
}

void TfrmSQLEditor::OpenFavoriteItem(const QString& caption)
{
    OpenSqlFile(IncludeBackslash(OptFavoritesFolder) + caption + QLatin1Char('.') + OptSqlFileExt);
}

void TfrmSQLEditor::FillCompareMenu(QMenu* menu)
{
    menu->clear();
    ComparePartners.clear();
    QList<TfrmSQLEditor*> editors;
    for (QMdiSubWindow* child : zelvar::shell::mdiChildren())
        if (auto* e = zelvar::shell::windowAs<TfrmSQLEditor>(child)) editors << e;
    if (editors.isEmpty()) editors = openSqlEditors();
    for (TfrmSQLEditor* e : editors) {
        if (e == this) continue;
        const int tag = static_cast<int>(ComparePartners.size());
        ComparePartners << e;
        const QString caption = e->windowTitle().section(QLatin1Char(':'), 0, 0);
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(tag + 1).arg(caption));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { CompareTextItemClick(tag); });
        zelvar::shell::bindCommandTargets(a, {QStringLiteral("TfrmCompareText")});
    }
}
