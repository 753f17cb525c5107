#include "sqleditor/DesignCommands.h"
#include "sqleditor/SidePaneIcons.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/DelHistory.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/QueryDesignFiles.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePane.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

using namespace zelvar::platform;

namespace zelvar::sqleditor {

namespace {

constexpr int kRecentQueryFiles = 20;

FileDialogRequest queryDialogRequest(TfrmSQLEditor* editor, bool save)
{
    FileDialogRequest request;
    request.save = save;
    request.title = save ? QStringLiteral("名前を付けて保存") : QStringLiteral("ファイルを開く");
    request.filter = QStringLiteral("クエリ・ファイル (*.ZQB)");
    request.defaultSuffix = QStringLiteral("ZQB");
    request.fileName = editor->QueryFileName;
    request.folder =
        editor->QueryFileName.isEmpty() ? OptSqlFolder : QFileInfo(editor->QueryFileName).absolutePath();
    return request;
}

void warn(TfrmSQLEditor* editor, const QString& text)
{
    messageBox(text, QStringLiteral("警告"), MB_OK | MB_ICONWARNING, editor);
}

} // namespace

bool AskSaveDesign(TfrmSQLEditor* editor)
{
    TQBArea* area = editor->QBArea;
    if (editor->DesignSaved || area->TableCount() + area->LinkCount() == 0) return true;
    switch (messageBox(
        QStringLiteral("「 %1 」 は、更新されています｡ 保存しますか？").arg(QStringLiteral("クエリ")),
        QStringLiteral("確認"), MB_YESNOCANCEL | MB_ICONWARNING, editor)) {
    case IDYES:
        SaveQueryFile(editor);
        return editor->DesignSaved;
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool SaveQueryFile(TfrmSQLEditor* editor)
{
    editor->QBArea->DeselectLinks();
    const QStringList chosen = runFileDialog(editor, queryDialogRequest(editor, true));
    if (chosen.isEmpty()) return false;
    // The path keeps its case: on this platform another case names another file.
    editor->QueryFileName = chosen.first();
    if (OptMakeBackup && QFileInfo::exists(editor->QueryFileName)) RenameToBackup(editor->QueryFileName);
    QueryDesign design = captureQueryDesign(editor);
    design.UserName = CurrentUser;
    try {
        saveSjisLines(editor->QueryFileName, writeQueryDesign(design));
    } catch (const EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return false;
    }
    AddRecentQueryFile(editor->QueryFileName);
    editor->DesignSaved = true;
    return true;
}

bool LoadQueryFile(TfrmSQLEditor* editor, const QString& path)
{
    QStringList lines;
    try {
        lines = loadTextLines(path);
    } catch (const EInOutError& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return false;
    }
    // The whole file is checked before anything of the current design is touched.
    QueryDesign design;
    QString problem;
    const QueryDesignReadStatus status = readQueryDesign(lines, design, problem);
    if (status == QueryDesignReadStatus::NotADesign) {
        warn(editor, QStringLiteral("「%1」 は、クエリ・ファイルではありません！").arg(path));
        return false;
    }
    const bool userRead = lines.size() > 3 && lines[2] == QStringLiteral("[UserName]");
    if (userRead && design.UserName != CurrentUser) {
        warn(editor,
             QStringLiteral("現在ログインされているユーザーと、クエリ・ファイルのユーザーが異なります！"));
        return false;
    }
    if (status == QueryDesignReadStatus::Malformed) {
        warn(editor, QStringLiteral("「%1」 を読み込めません！\r\n%2").arg(path, problem));
        return false;
    }
    editor->QueryFileName = path;
    AddRecentQueryFile(path);
    applyQueryDesign(editor, design);
    editor->DesignSaved = true;
    editor->UpdateCommandStates();
    return true;
}

void AddRecentQueryFile(const QString& path)
{
    BuilderFileHistory.removeAll(path);
    BuilderFileHistory.prepend(path);
    while (BuilderFileHistory.size() > kRecentQueryFiles)
        BuilderFileHistory.removeLast();
}

void NewQuery1Click(TfrmSQLEditor* editor)
{
    if (!AskSaveDesign(editor)) return;
    editor->QBArea->RemoveAllTables();
    if (TColumnsGrid* grid = designGrid(editor)) grid->ClearGrid();
    editor->QueryFileName.clear();
    editor->DesignSaved = true;
    editor->UpdateCommandStates();
}

void OpenQuery1Click(TfrmSQLEditor* editor)
{
    if (!AskSaveDesign(editor)) return;
    const QStringList chosen = runFileDialog(editor, queryDialogRequest(editor, false));
    if (chosen.isEmpty()) return;
    if (QFileInfo::exists(chosen.first())) LoadQueryFile(editor, chosen.first());
    editor->btnSQLClearClick();
}

void HistoryQueryClick(TfrmSQLEditor* editor, int tag)
{
    if (!AskSaveDesign(editor)) return;
    if (tag < 0 || tag >= BuilderFileHistory.size()) return;
    const QString path = BuilderFileHistory[tag];
    if (QFileInfo::exists(path)) LoadQueryFile(editor, path);
}

void SaveQuery1Click(TfrmSQLEditor* editor)
{
    SaveQueryFile(editor);
    editor->UpdateCommandStates();
}

void DeleteQueryHistoryClick(TfrmSQLEditor* editor)
{
    if (frmMain && zelvar::shell::windowClassAvailable(QStringLiteral("TfrmDelHistory"))) {
        frmMain->ShowDeleteHistoryDialog(BuilderFileHistory);
        return;
    }
    // Without the main window's service the dialog runs here on the same terms: the
    // list takes the edited copy however the dialog was closed.
    TfrmDelHistory dialog(editor, BuilderFileHistory);
    runSideDialog(&dialog);
    BuilderFileHistory = dialog.GetHistoryList();
}

void BuildQueryHistoryMenu(TfrmSQLEditor* editor, QMenu* menu)
{
    menu->clear();
    for (int i = 0; i < BuilderFileHistory.size(); ++i) {
        const QString key = FileHistoryKey(i);
        QAction* a = menu->addAction(
            key.isEmpty() ? BuilderFileHistory[i] : QStringLiteral("&%1 %2").arg(key, BuilderFileHistory[i]));
        a->setData(i);
        QObject::connect(a, &QAction::triggered, editor, [editor, i] { HistoryQueryClick(editor, i); });
    }
    menu->addSeparator();
    QAction* del = menu->addAction(sidePaneIcon(siDeleteHistory), QStringLiteral("履歴削除(&C)..."));
    del->setObjectName(QStringLiteral("DeleteQueryHistory1"));
    QObject::connect(del, &QAction::triggered, editor, [editor] { DeleteQueryHistoryClick(editor); });
}

void installDesignCommands(TfrmSQLEditor* editor)
{
    QMenu* popup = editor->QBArea->pmQBArea;
    auto bind = [&](const char* name, auto&& handler) {
        auto* action = popup->findChild<QAction*>(QString::fromLatin1(name));
        if (!action) return action;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, editor, handler);
        return action;
    };
    bind("NewQuery1", [editor] { NewQuery1Click(editor); });
    if (QAction* open = bind("OpenQuery1", [editor] { OpenQuery1Click(editor); }))
        open->setText(QStringLiteral("クエリを開く..."));
    bind("SaveQuery1", [editor] { SaveQuery1Click(editor); });
    auto* history = popup->findChild<QAction*>(QStringLiteral("HistoryQuery1"));
    if (!history) return;
    auto* submenu = new QMenu(popup);
    submenu->setObjectName(QStringLiteral("HistoryQuery1Menu"));
    history->setMenu(submenu);
    history->setEnabled(true);
    // Runs after the menu's own visibility rules, which know nothing of the list.
    QObject::connect(popup, &QMenu::aboutToShow, editor, [editor, history, submenu] {
        BuildQueryHistoryMenu(editor, submenu);
        history->setVisible(!BuilderFileHistory.isEmpty());
    });
}

} // namespace zelvar::sqleditor
