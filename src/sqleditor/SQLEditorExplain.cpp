// The SQL editor's execution-plan page and its run of the whole text through SQL*Plus.
#include "sqleditor/SQLEditor.h"

#include "components/ConsoleRunner.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ExplainPlan.h"
#include "core/FileUtils.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace zelvar::sqleditor {

namespace {

QToolButton* barButton(QWidget* parent, const char* name, const QString& text)
{
    // The parent owns the button through Qt, so callers may keep the plain pointer and need not
    // delete it.
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    return b;
}

// Image kinds of the plan nodes whose object is a table or a view.
bool isTableOrViewNode(const TTreeNode* node)
{
    // A null node counts as no match, so callers can pass Selected() straight in when nothing is
    // selected.
    return node && (node->ImageIndex == 3 || node->ImageIndex == 4);
}

// The owner and name of a node's object text "owner.name".
bool nodeObject(const TTreeNode* node, QString& owner, QString& name)
{
    // The first sub-item of a plan node holds the object text. Rows without one, and rows of other
    // image kinds, end here with owner and name untouched.
    if (!isTableOrViewNode(node) || node->SubItems().isEmpty()) return false;
    const QString object = node->SubItems().first();
    // The split is at the first dot: "SCOTT.EMP" gives SCOTT and EMP, while "A.B.C" gives A and
    // B.C. A text such as ".EMP" still fills the outputs but returns false, so callers must use
    // them only on true.
    const qsizetype dot = object.indexOf(u'.');
    if (dot < 0) return false;
    owner = object.left(dot);
    name = object.mid(dot + 1);
    return !owner.isEmpty() && !name.isEmpty();
}

QStringList viewLines(const TEditorEx* view)
{
    QString text = view->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Without this check split() would return one empty line, and callers that test the list for
    // emptiness would take an empty editor for a script.
    if (text.isEmpty()) return {};
    QStringList lines = text.split(u'\n');
    // A final line break ends the last line; it starts no new one.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    // The text "a\nb\n" gives the two lines a and b, and a lone line break gives one empty line.
    return lines;
}

} // namespace

std::function<void(const QString& scriptPath)>& sqlToolConsoleOpener()
{
    // The opener is returned by reference, so assigning to the result replaces how a script is
    // started for every later run. The path is captured by value because the caller's string is
    // gone when the timer fires.
    static std::function<void(const QString&)> opener = [](const QString& path) {
        // The run blocks its caller until the tool ends: it starts from the main window
        // once the editor's command has returned, so the editor may close meanwhile.
        if (frmMain)
            QTimer::singleShot(0, frmMain, [path] {
                // The window is tested again because the timer runs later, from the event loop. As
                // the timer's context object it also cancels the call if it is destroyed first.
                if (frmMain) frmMain->OpenSqlToolConsole(path);
            });
    };
    return opener;
}

std::function<QString(QWidget* owner)>& explainSaveAsker()
{
    // An empty string means the user cancelled, and SaveExplan2Click then writes nothing. The
    // function is held by reference like the console opener, so it can be exchanged for one that
    // shows no dialog.
    static std::function<QString(QWidget*)> asker = [](QWidget* owner) {
        QFileDialog dialog(owner, QStringLiteral("名前を付けて保存"), OptSqlFolder);
        dialog.setObjectName(QStringLiteral("svdlgExplan"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("EXP"));
        dialog.setNameFilters(
            {QStringLiteral("実行計画ファイル (*.EXP *.exp)"), QStringLiteral("すべてのファイル (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    return asker;
}

QStringList sqlPlusScriptLines(const QStringList& lines)
{
    // Nothing is added to an empty list, not even "exit", so the caller can tell by an empty
    // result that there is nothing to run. It also keeps last() below from being called on an
    // empty list.
    if (lines.isEmpty()) return {};
    QStringList script = lines;
    // A last line "/" has already ended its statement (a PL/SQL block); ";" after it would
    // keep the block open and nothing would run.
    if (!script.last().endsWith(u';') && script.last().trimmed() != QLatin1String("/")) script.last() += u';';
    // A block left open at the end would take "exit" in as one of its lines and never run:
    // "/" ends and runs it.
    TScriptReader reader;
    // The statements the reader hands back are ignored here. Only its state after the last line
    // counts, which is why the completed last line must already be in the script. One line "select
    // 1 from dual" becomes "select 1 from dual;" followed by "exit"; a block still open after
    // "end;" gets "/" before "exit".
    TScriptStatement statement;
    for (const QString& line : std::as_const(script))
        reader.AddLine(line, false, statement);
    if (reader.PendingBlock()) script << QStringLiteral("/");
    // Without this line the tool would wait for more input after the script, and the run that
    // waits for its end would not return.
    script << QStringLiteral("exit");
    return script;
}

QString sqlPlusScriptPath()
{
    // The name is fixed, so each run writes over the script of the run before. BaseFolder is
    // joined without a separator and must already end with one.
    return BaseFolder + QStringLiteral("TEMP/SQLPLUS.txt");
}

void createExplainPage(TfrmSQLEditor* editor)
{
    // The two commands sit after the run button.
    auto* bar = static_cast<QHBoxLayout*>(editor->pnlEditorButton1->layout());
    // The position is looked up rather than fixed, so buttons placed before the run button do not
    // matter. The run button must already be in this layout.
    const int at = bar->indexOf(editor->btnGO) + 1;
    editor->btnExplan = barButton(editor->pnlEditorButton1, "btnExplan", QStringLiteral("実行計画の表示"));
    editor->btnSQLPlus =
        barButton(editor->pnlEditorButton1, "btnSQLPlus", QStringLiteral("SQL*Plusを使って実行"));
    bar->insertWidget(at, editor->btnExplan);
    bar->insertWidget(at + 1, editor->btnSQLPlus);
    QObject::connect(editor->btnExplan, &QToolButton::clicked, editor,
                     [editor] { editor->ExplanGoExecute(); });
    QObject::connect(editor->btnSQLPlus, &QToolButton::clicked, editor,
                     [editor] { editor->btnSQLPlusClick(); });

    auto* tree = new TTreeList(editor->tabExplanPlan);
    tree->setObjectName(QStringLiteral("tlExplan"));
    zelvar::treelist::setupPlanTree(tree);
    tree->setSections({{QStringLiteral("操作"), 350, Qt::AlignLeft},
                       {QStringLiteral("オブジェクト"), 200, Qt::AlignLeft},
                       {QStringLiteral("コスト"), 93, Qt::AlignRight},
                       {QStringLiteral("カーディナリティ"), 96, Qt::AlignRight},
                       {QStringLiteral("バイト数"), 93, Qt::AlignRight}});
    // A caption wider than its given width (the font here is not the one the widths were
    // made for) widens its section.
    const QFontMetrics fm(tree->header()->font());
    // The captions are measured in the header's own font with 16 pixels to spare. If a caption of
    // a 93-pixel section measures 90, it needs 106 and the section grows to 106; a section that is
    // wide enough keeps its width.
    const QList<THeaderSection> sections = tree->Sections();
    for (int i = 0; i < sections.size(); ++i) {
        const int needed = fm.horizontalAdvance(sections[i].Text) + 16;
        if (tree->header()->sectionSize(i) < needed) tree->header()->resizeSection(i, needed);
    }
    tree->setFrameShape(QFrame::NoFrame);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->tabExplanPlan->layout()->addWidget(tree);
    // The field is set before the header signals are connected below, because their handler uses
    // tlExplan. The widening above happens before the connection, so it does not call the handler.
    editor->tlExplan = tree;
    editor->hcExplan = tree->header();
    editor->hcExplan->setObjectName(QStringLiteral("hcExplan"));
    QObject::connect(editor->hcExplan, &QHeaderView::sectionResized, editor,
                     [editor] { editor->hcExplanMouseUp(); });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, editor,
                     [editor] { editor->tlExplanDblClick(); });

    // The tree owns the menu, and the menu owns its actions, so the pointers kept in the editor
    // are valid only as long as the tree lives.
    auto* menu = new QMenu(tree);
    menu->setObjectName(QStringLiteral("ExplanPlanPopup"));
    editor->ExplanPlanPopup = menu;
    editor->Open2 = menu->addAction(QStringLiteral("テーブルを開く(&O)"));
    editor->Open2->setObjectName(QStringLiteral("Open2"));
    editor->SaveExplan2 = menu->addAction(QStringLiteral("実行計画の保存(&S)"));
    editor->SaveExplan2->setObjectName(QStringLiteral("SaveExplan2"));
    editor->Property2 = menu->addAction(QStringLiteral("プロパティ(&R)"));
    editor->Property2->setObjectName(QStringLiteral("Property2"));
    menu->addSeparator();
    editor->Help2 = menu->addAction(QStringLiteral("ヘルプ(&H)"));
    editor->Help2->setObjectName(QStringLiteral("Help2"));
    QObject::connect(editor->Open2, &QAction::triggered, editor, [editor] { editor->Open2Click(); });
    QObject::connect(editor->SaveExplan2, &QAction::triggered, editor,
                     [editor] { editor->SaveExplan2Click(); });
    // The menu item shares the double-click handler, so both open the same properties for the
    // selected node.
    QObject::connect(editor->Property2, &QAction::triggered, editor,
                     [editor] { editor->tlExplanDblClick(); });
    zelvar::shell::bindCommandTargets(editor->Open2, {QStringLiteral("TfrmTableView")});
    zelvar::shell::bindCommandTargets(editor->Property2, zelvar::shell::propertyDialogClasses());
    QObject::connect(editor->Help2, &QAction::triggered, editor, [editor] {
        if (frmMain) frmMain->ShowHelpTopic(editor, 15, 34);
    });
    // The items are adjusted each time the menu is about to show, since they depend on the
    // selection and on whether a plan is loaded.
    QObject::connect(menu, &QMenu::aboutToShow, editor, [editor] { editor->ExplanPlanPopupPopup(); });
    QObject::connect(tree, &QWidget::customContextMenuRequested, editor, [editor, tree](const QPoint& pos) {
        // The node under the pointer is selected before popup(), because aboutToShow then reads
        // the selection. A click on empty space leaves the earlier selection in force, and the
        // menu applies to that.
        if (TTreeNode* node = tree->GetNodeAt(pos)) tree->setSelected(node);
        editor->ExplanPlanPopup->popup(tree->viewport()->mapToGlobal(pos));
    });
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

void TfrmSQLEditor::FreeExplainRows()
{
    ExplainRows.clear();
}

bool TfrmSQLEditor::ExplainFirstStatement()
{
    // The old rows go first, so after any failure below ExplainRows is empty and the save command
    // stays disabled.
    FreeExplainRows();
    // This overwrites the member Statements with a fresh split of the active editor. Only the
    // first statement is explained, and blank text that yields none returns false.
    SplitScript(viewLines(ActiveEditor()), Statements);
    if (Statements.empty()) return false;
    // The lines are copied, so the trimming below does not alter the entry in Statements.
    QStringList lines = Statements.front().Lines;
    // A block's closing "/" line is no part of the statement.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty() && lines.last().trimmed().endsWith(u'/')) lines.removeLast();
    if (!GetExplainPlan(lines, OptExplainTable, OptStatementId, ExplainRows)) return false;
    // The main window fills the tree when there is one; without it the rows go straight to the
    // tree, so the editor also works alone.
    if (frmMain)
        frmMain->FillExplainPlanTree(ExplainRows, tlExplan);
    else
        zelvar::treelist::SetExplanView(ExplainRows, tlExplan);
    return true;
}

void TfrmSQLEditor::ExplanGoExecute()
{
    if (ActiveEditor()->length() == 0) return;
    // The plan table named in the options is checked before anything is split or explained, so a
    // missing table gives a clear message.
    if (!UserOwnsObject(OptExplainTable)) {
        ShowMsg(QStringLiteral("実行計画の取得に失敗しました！\r\nPLAN_TABLEが作成されていません。"), 1);
        return;
    }
    // On failure the result pane stays as it was. The plan page is brought to the front only once
    // its tree has been filled.
    if (!ExplainFirstStatement()) return;
    ShowResultTabs(ResultCurrent, true, ResultCurrent);
    PageResult->setCurrentWidget(tabExplanPlan);
    ShowResultPane(true);
}

void TfrmSQLEditor::ExplanPlanPopupPopup()
{
    // Open and properties are hidden for rows that name no table or view, while saving stays
    // visible and is only greyed out when there are no rows.
    const bool object = isTableOrViewNode(tlExplan->Selected());
    Open2->setVisible(object);
    Property2->setVisible(object);
    SaveExplan2->setEnabled(!ExplainRows.isEmpty());
}

void TfrmSQLEditor::tlExplanDblClick()
{
    QString owner, name;
    if (!nodeObject(tlExplan->Selected(), owner, name) || !frmMain) return;
    // The dictionary decides between table and view, not the node's image. An object found as
    // neither opens nothing.
    if (ObjectExists(otTable, owner, name))
        frmMain->ShowTableProperties(owner, name);
    else if (ObjectExists(otView, owner, name))
        frmMain->ShowViewProperties(owner, name);
}

void TfrmSQLEditor::Open2Click()
{
    QString owner, name;
    if (!nodeObject(tlExplan->Selected(), owner, name) || !frmMain) return;
    if (ObjectExists(otTable, owner, name) || ObjectExists(otView, owner, name))
        frmMain->OpenTableView(owner, name, true);
}

void TfrmSQLEditor::SaveExplan2Click()
{
    // The menu disables this command without a plan, but the handler checks for itself, as it may
    // be called in another way.
    if (ExplainRows.isEmpty()) return;
    QString fileName = explainSaveAsker()(this);
    if (fileName.isEmpty()) return;
    // The name is kept as chosen: file names are case-sensitive here.
    if (QFileInfo::exists(fileName)) RenameToBackup(fileName);
    try {
        // The editor text is read at the moment of saving, whereas the rows come from the last
        // successful explain.
        SaveExplainPlanFile(fileName, viewLines(ActiveEditor()), ExplainRows);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
}

void TfrmSQLEditor::tlExplanExit()
{
    tlExplan->Refresh();
}

void TfrmSQLEditor::hcExplanMouseUp()
{
    // This runs on every sectionResized signal, so the tree is redrawn while a section is being
    // dragged, not just at its end.
    tlExplan->Refresh();
}

void TfrmSQLEditor::btnSQLPlusClick()
{
    using namespace zelvar::platform;
    // Whatever the answer, the command ends after this question. The user starts it again once the
    // path has been set.
    auto askOptions = [this](const QString& text) {
        if (messageBox(text, QStringLiteral("警告"), MB_YESNO | MB_ICONWARNING, this) == IDYES && frmMain)
            frmMain->ShowOptionsDialog(3);
    };
    if (OptSqlPlusPath.isEmpty()) {
        askOptions(QStringLiteral(
            "SQL*Plusのプログラムが指定されていません！\r\n[オプション]-[オラクルユーティリティ]"
            "の設定を確認して下さい。\r\nここで[オプション]画面を表示し、設定しますか ?"));
        return;
    }
    // isFile() is false both for a missing path and for a folder.
    if (!QFileInfo(OptSqlPlusPath).isFile()) {
        askOptions(QStringLiteral(
            "SQL*Plusのプログラム名が正しくありません！\r\n[オプション]-[オラクルユーティリティ]"
            "の設定を確認して下さい。\r\nここで[オプション]画面を表示し、設定しますか ?"));
        return;
    }
    // An empty editor runs nothing: there is no statement to complete.
    const QStringList script = sqlPlusScriptLines(viewLines(SQLText));
    if (script.isEmpty()) return;
    const QString path = sqlPlusScriptPath();
    // The folder is created if it is missing, and an existing one is no error. A failure here
    // shows up in the write below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        // The script is read in the client character set, as the tool reads every script.
        zelvar::platform::saveFileBytes(
            path, zelvar::components::encodeConsoleText(
                      script.join(QLatin1String("\r\n")) + QLatin1String("\r\n"),
                      zelvar::components::consoleEncoding(QProcessEnvironment::systemEnvironment())));
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    // Reached only after the script is on disk, since the tool reads it from there.
    sqlToolConsoleOpener()(path);
}
