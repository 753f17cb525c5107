/*
 * Builds the window that shows a script, and carries out its commands. The constructor wires
 * buttons and popup actions to the same handlers, and the script waits in FLines until the first
 * show event puts it in the editor. From then on the editor holds the only current text: running
 * and saving take it through Lines(), printing and sending to a new editor take it raw. The
 * placement is read in the constructor and written once, when the dialog finishes or is destroyed.
 * Callers open the window through the class that registerScriptDialog registers.
 */
#include "objecteditors/ShowSQL.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/ScriptPrinting.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Reading and writing the placement share this section name; if the two differed, the stored
// placement would never be found again.
const QString kShowSqlSection = QStringLiteral("ShowSQL");

// The function-local static is created on first use and returned by reference, so
// setScriptSaveAsker can replace it in place. It starts empty, which means the real file dialog is
// used.
zelvar::objecteditors::ScriptSaveAsker& saveAsker()
{
    static zelvar::objecteditors::ScriptSaveAsker asker;
    return asker;
}

// Returns the chosen path, or an empty string when the user cancels. An installed asker answers
// instead, and then no dialog is built. The filter arrives in the pipe-separated form
// btnSaveAsClick builds, so it goes through qtFileFilter before Qt gets it.
QString askSaveFile(QWidget* parent, const QString& folder, const QString& name, const QString& ext,
                    const QString& filter)
{
    if (saveAsker()) return saveAsker()(parent, folder, name, ext, filter);
    QFileDialog dialog(parent, QStringLiteral("名前を付けて保存 (スクリプト･ファイル)"), folder,
                       zelvar::objecteditors::qtFileFilter(filter));
    dialog.setObjectName(QStringLiteral("svdlgSQL"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix when the typed name has none: with ext "sql", "query" comes back as
    // "query.sql".
    dialog.setDefaultSuffix(ext);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

} // namespace

TfrmScript::TfrmScript(QWidget* owner, const QString& ownerName, const QString& objectName, int typeCode,
                       const QStringList& lines)
    : QDialog(owner), FOwnerName(ownerName), FObjectName(objectName), FTypeCode(typeCode), FLines(lines)
{
    setObjectName(QStringLiteral("frmScript"));
    auto* root = new QVBoxLayout(this);
    SQLText = new TEditorEx(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    // With this policy a right click emits customContextMenuRequested instead of opening the
    // editor's own menu; the handler connected below relies on that signal.
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(SQLText, 1);

    auto* buttons = new QHBoxLayout;
    root->addLayout(buttons);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter could press one of them, and the
        // first is the one that runs the script.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnExecute = button("btnExecute", QStringLiteral("ＳＱＬの実行(&G)"));
    btnPrint = button("btnPrint", QStringLiteral("印刷(&P)"));
    btnSaveAs = button("btnSaveAs", QStringLiteral("名前を付けて保存(&S)..."));
    BitBtn1 = button("BitBtn1", QStringLiteral("ＳＱＬエディタに送る(&M)"));
    buttons->addStretch();
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"));
    btnCancel = button("btnCancel", QStringLiteral("閉じる(&C)"));

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    auto item = [&](const char* name, const QString& caption, const QKeySequence& key, bool windowWide) {
        QAction* a = EditorPopup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        // The editor handles its own editing keys; the window's commands reach it from anywhere.
        if (windowWide) {
            // A shortcut only fires for an action attached to a widget of the window. The popup is
            // closed most of the time, so the action is added to the dialog too; without that F9
            // or Ctrl+S would do nothing.
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        return a;
    };
    Execute1 = item("Execute1", QStringLiteral("ＳＱＬの実行(&G)"), QKeySequence(Qt::Key_F9), true);
    SaveAs1 =
        item("SaveAs1", QStringLiteral("名前を付けて保存(&S)..."), QKeySequence(Qt::CTRL | Qt::Key_S), true);
    Print1 = item("Print1", QStringLiteral("印刷(&P)"), QKeySequence(), false);
    EditorPopup->addSeparator();
    Undo1 = item("Undo1", QStringLiteral("取り消し(&Z)"), QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    Redo1 = item("Redo1", QStringLiteral("取り消しを戻す(&H)"), QKeySequence(Qt::CTRL | Qt::Key_Y), false);
    EditorPopup->addSeparator();
    Copy1 = item("Copy1", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C), false);
    Cut1 = item("Cut1", QStringLiteral("切り取り(&X)"), QKeySequence(Qt::CTRL | Qt::Key_X), false);
    Paste1 = item("Paste1", QStringLiteral("貼り付け(&V)"), QKeySequence(Qt::CTRL | Qt::Key_V), false);
    EditorPopup->addSeparator();
    SelectAll1 =
        item("SelectAll1", QStringLiteral("すべてを選択(&S)"), QKeySequence(Qt::CTRL | Qt::Key_A), false);
    EditorPopup->addSeparator();
    Option1 = item("Option1", QStringLiteral("オプション(&O)..."), QKeySequence(Qt::ALT | Qt::Key_F7), true);
    Help1 = item("Help1", QStringLiteral("ヘルプ(&H)"), QKeySequence(Qt::Key_F1), true);

    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Execute1, &QAction::triggered, this, [this] { btnExecuteClick(); });
    connect(SaveAs1, &QAction::triggered, this, [this] { btnSaveAsClick(); });
    connect(Print1, &QAction::triggered, this, [this] { btnPrintClick(); });
    connect(Help1, &QAction::triggered, this, [this] { btnHelpClick(); });
    connect(Undo1, &QAction::triggered, SQLText, &QsciScintilla::undo);
    connect(Redo1, &QAction::triggered, SQLText, &QsciScintilla::redo);
    connect(Copy1, &QAction::triggered, this, [this] {
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    connect(Cut1, &QAction::triggered, SQLText, &QsciScintilla::cut);
    connect(Paste1, &QAction::triggered, this, [this] {
        SQLText->paste();
        SQLText->viewport()->update();
    });
    connect(SelectAll1, &QAction::triggered, this, [this] {
        SQLText->selectAll();
        if (frmMain) frmMain->GotoEditorPosition(SQLText, 0, 0);
    });
    // The editor settings are applied again only when the options dialog returns 1; any other
    // result leaves the editor as it was.
    connect(Option1, &QAction::triggered, this, [this] {
        if (frmMain && frmMain->ShowOptionsDialog(6) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        EditorPopupPopup();
        EditorPopup->popup(SQLText->mapToGlobal(pos));
    });
    // Ctrl+Insert triggers Copy1 without opening the menu, so the enabled states must follow the
    // selection here and not only in EditorPopupPopup.
    connect(SQLText, &QsciScintilla::selectionChanged, this, [this] {
        const bool selected = SQLText->hasSelectedText();
        Copy1->setEnabled(selected);
        Cut1->setEnabled(selected);
    });
    connect(SQLText, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(SQLText);
    });
    // Lets eventFilter see key presses before the editor handles them.
    SQLText->installEventFilter(this);

    // Creation: the placement, the caption and the shared editor settings.
    setWindowTitle(QStringLiteral("ＳＱＬ表示 - ") +
                   (FTypeCode == -1 ? FObjectName : FOwnerName + QLatin1Char('.') + FObjectName));
    LoadPlacement();
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
}

TfrmScript::~TfrmScript()
{
    SavePlacement();
}

// Size 0 means nothing is stored. The window then takes the primary screen less 60 each way: 1920
// x 1080 gives 1860 x 1020, which at the default position 30, 30 leaves an even margin of 30.
void TfrmScript::LoadPlacement()
{
    bool maximized = false;
    int top = 30, left = 30, height = 0, width = 0;
    // A configuration that can't be read must not keep the window from opening. Values read before
    // the exception stay, the others keep the defaults above.
    try {
        auto ini = OpenConfigIni();
        maximized = ini->ReadBool(kShowSqlSection, QStringLiteral("Maximized"), false);
        top = ini->ReadInteger(kShowSqlSection, QStringLiteral("Top"), 30);
        left = ini->ReadInteger(kShowSqlSection, QStringLiteral("Left"), 30);
        height = ini->ReadInteger(kShowSqlSection, QStringLiteral("Height"), 0);
        width = ini->ReadInteger(kShowSqlSection, QStringLiteral("Width"), 0);
    } catch (const std::exception&) {
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    if (width <= 0) width = screenSize.width() - 60;
    if (height <= 0) height = screenSize.height() - 60;
    resize(width, height);
    move(left, top);
    // Comes after resize and move, so the window has a normal size and position to return to when
    // it is un-maximized.
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// Called from both done and the destructor, the latter covering a dialog destroyed without being
// finished. The flag is set before writing, so a failed write is not tried a second time.
void TfrmScript::SavePlacement()
{
    if (FPlacementSaved) return;
    FPlacementSaved = true;
    try {
        auto ini = OpenConfigIni();
        const bool maximized = isMaximized();
        // While maximized, geometry() would give the full-screen size; the normal geometry is
        // stored so that un-maximizing still works in the next window.
        const QRect r = maximized ? normalGeometry() : geometry();
        ini->WriteBool(kShowSqlSection, QStringLiteral("Maximized"), maximized);
        ini->WriteInteger(kShowSqlSection, QStringLiteral("Top"), r.top());
        ini->WriteInteger(kShowSqlSection, QStringLiteral("Left"), r.left());
        ini->WriteInteger(kShowSqlSection, QStringLiteral("Height"), r.height());
        ini->WriteInteger(kShowSqlSection, QStringLiteral("Width"), r.width());
        ini->UpdateFile();
    } catch (const std::exception& e) {
        // A failure is only logged. This also runs from the destructor, where an escaping
        // exception would end the program.
        WriteEventLog(2, QStringLiteral("ShowSQL"), QString::fromStdString(e.what()));
    }
}

void TfrmScript::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for example after the window was minimized. Loading FLines a
    // second time would overwrite the user's edits.
    if (FShown) return;
    FShown = true;
    SQLText->setText(FLines.join(QStringLiteral("\r\n")));
    if (frmMain)
        frmMain->GotoEditorPosition(SQLText, 0, 0);
    else
        SQLText->setCursorPosition(0, 0);
    SQLText->setFocus();
}

// The close button and Esc both arrive here through reject. The placement is saved before the base
// class hides the window.
void TfrmScript::done(int result)
{
    SavePlacement();
    QDialog::done(result);
}

// Splits at LF and drops the CR left at each line's end, so both kinds of line break work. One
// empty last entry is removed: "a\r\nb\r\n" splits into "a", "b", "" and gives two lines. Empty
// text gives an empty list, while further blank lines at the end are kept.
QStringList TfrmScript::Lines() const
{
    QStringList lines = SQLText->text().split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Returning true swallows the key, so the editor never acts on it; all other keys go on to the
// base class. Esc is left to the editor while its completion list is open, so that it closes the
// list and not the window.
bool TfrmScript::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SQLText && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Masking drops flags such as the keypad modifier, so the exact comparisons below also
        // match Insert on the numeric keypad.
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        int line = 0, index = 0;
        SQLText->getCursorPosition(&line, &index);
        if (key->key() == Qt::Key_L && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            // Ctrl+Shift+L opens an empty line above the current one and leaves the cursor on it.
            SQLText->insertAt(QStringLiteral("\r\n"), line, 0);
            SQLText->setCursorPosition(line, 0);
            return true;
        }
        if (key->key() == Qt::Key_L && mods == Qt::ControlModifier) {
            // Ctrl+L deletes the current line with its line break by selecting up to the start of
            // the next line. The last line has no next one: with 3 lines and the cursor on index
            // 2, 2 + 1 >= 3 holds and only that line's text is selected, so the break before it
            // stays.
            SQLText->setSelection(line, 0, line + 1, 0);
            if (line + 1 >= SQLText->lines())
                SQLText->setSelection(line, 0, line, SQLText->text(line).size());
            SQLText->removeSelectedText();
            return true;
        }
        if (key->key() == Qt::Key_Insert && mods == Qt::ControlModifier) {
            // Goes through the action so that Ctrl+Insert copies just as the menu command does,
            // clipboard clearing included.
            Copy1->trigger();
            return true;
        }
        // The window sees the keys before its editor, which would take Esc for its bracket
        // jump: Esc closes the window, as the close button does.
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier && !SQLText->isListActive()) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Must run right before the popup is shown, since undo, redo and clipboard states are not tracked
// in between. Undo and redo are hidden when unavailable; the other commands are greyed.
void TfrmScript::EditorPopupPopup()
{
    Undo1->setVisible(SQLText->isUndoAvailable());
    Redo1->setVisible(SQLText->isRedoAvailable());
    const bool selected = SQLText->hasSelectedText();
    Copy1->setEnabled(selected);
    Cut1->setEnabled(selected);
    Paste1->setEnabled(!QApplication::clipboard()->text().isEmpty());
    // Disabled once the selection covers the whole text: 10 of 10 characters fails 10 < 10. Empty
    // text would fail the same test at 0 < 0, so it is let through separately.
    SelectAll1->setEnabled(SQLText->selectedText().size() < SQLText->text().size() ||
                           SQLText->text().isEmpty());
}

// Runs the edited text, not the lines the window was opened with. A read-only logon is turned away
// before the question is asked, and any answer but 6 stops the run. The first line of the script
// serves as its tag in the event log.
void TfrmScript::btnExecuteClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return;
    }
    if (ConfirmYesNo(QStringLiteral("ＳＱＬを実行します。 実行してもいいですか？")) != 6) return;
    const QStringList lines = Lines();
    const QString tag = lines.isEmpty() ? QString() : lines.first();
    // The window stays open after a run, so statements of an earlier run may still be in this
    // field.
    FStatements.clear();
    bool ok = false;
    try {
        ok = ExecuteScript(lines, tag, 2, FStatements);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
        WriteEventLog(2, tag, QString::fromStdString(e.what()));
        return;
    }
    // A false result ends here without a message or a log entry from this method; only exceptions
    // are reported above.
    if (!ok) return;
    WriteEventLog(0, tag, QStringLiteral("ＳＱＬを実行しました。"));
    zelvar::platform::messageBox(QStringLiteral("ＳＱＬを実行しました。"), QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONQUESTION, this);
}

QString TfrmScript::PrintTitle() const
{
    return (FTypeCode == -1 ? FObjectName : FOwnerName + QLatin1Char('.') + FObjectName) +
           QStringLiteral(" のスクリプト内容");
}

void TfrmScript::btnPrintClick()
{
    // The preview call gets only the parent window, so title and text must be handed over first.
    zelvar::shell::PrepareScriptPrint(PrintTitle(), SQLText->text(), true);
    zelvar::shell::PreviewScript(this);
}

// Empty text returns before any file name is asked for. With the extension "sql" the filter starts
// "SQLファイル (*.sql)|*.sql", followed by the text and all-files pairs.
void TfrmScript::btnSaveAsClick()
{
    if (SQLText->text().isEmpty()) return;
    const QString ext = OptSqlFileExt;
    const QString filter = QStringLiteral("SQLファイル (*.") + ext + QStringLiteral(")|*.") + ext +
                           QStringLiteral("|テキスト・ファイル (*.txt)|*.txt") +
                           QStringLiteral("|すべてのファイル (*.*)|*.*");
    const QString fileName = askSaveFile(this, OptSqlFolder, FObjectName, ext, filter);
    if (fileName.isEmpty()) return;
    SaveToFile(fileName);
}

// Returns false without a message of its own when writing fails; the success message appears only
// after the file is written.
bool TfrmScript::SaveToFile(const QString& fileName)
{
    if (!zelvar::objecteditors::writeScriptFile(fileName, Lines(), OptMakeBackup)) return false;
    ShowMsg(QStringLiteral("スクリプトをファイルに出力しました。"), 0);
    return true;
}

// Passes on the current text, edits included. The dialog is not closed by this.
void TfrmScript::BitBtn1Click()
{
    if (frmMain) frmMain->NewSQLEditor(SQLText->text());
}

void TfrmScript::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 62);
}

namespace zelvar::objecteditors {

// Returns the previous asker so the caller can put it back later. Passing an empty function
// restores the file dialog.
ScriptSaveAsker setScriptSaveAsker(ScriptSaveAsker asker)
{
    ScriptSaveAsker old = saveAsker();
    saveAsker() = std::move(asker);
    return old;
}

void registerScriptDialog()
{
    zelvar::shell::WindowClass cls;
    // The dialog lives on the stack for the length of the modal run, so it is destroyed as soon as
    // runDialog returns and the opener gets only the result.
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmScript dialog(args.owner, args.objectOwner, args.objectName, args.typeCode, args.lines);
        return runDialog(&dialog);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmScript"), std::move(cls));
}

} // namespace zelvar::objecteditors
