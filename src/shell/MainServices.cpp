// The shared services of TfrmMain for other windows.
#include "MainServices.h"

#include "Main.h"
#include "WindowOpeners.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Lookups.h"
#include "core/ObjectScripts.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "shell/ScriptPrinting.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

std::function<void(QWidget*, const QString&, int, int)> HtmlHelpEntry;

namespace zelvar::shell {

namespace {

// The cursor number of the hourglass.
constexpr int crHourGlass = -11;

// Ties the hourglass to a scope: the destructor runs on an early return or an exception too, so
// each begin gets its end. Callers that show a message box close the scope first.
struct WaitCursor {
    WaitCursor() { BeginWaitCursor(crHourGlass); }
    ~WaitCursor() { EndWaitCursor(); }
};

// Runs the named operation on every open window of the classes, front-most first.
void applyToWindows(const QList<QPair<QString, QString>>& classOperations)
{
    // Each window is tested against every pair, in the order given. A class name that
    // findWindowClass does not know, or a class without an isInstance test, is passed over
    // silently, so a mistyped name shows up only as a window that never updates.
    for (QMdiSubWindow* child : mdiChildren()) {
        for (const auto& [className, operation] : classOperations) {
            const WindowClass* cls = findWindowClass(className);
            if (cls && cls->isInstance && cls->isInstance(child))
                callWindowOperation(className, operation, child);
        }
    }
}

// The script of one selected object; 27 and 28 are resolved to the view they name.
QStringList scriptOf(const QTreeWidgetItem* item)
{
    // Column 0 of the item holds the name and column 1 the owner. An empty result covers every
    // failure alike: no generator installed, an owner or synonym target not found, or no script
    // for the object.
    if (!objectScriptGenerator()) return {};
    QString owner = item->text(1);
    QString name = item->text(0);
    int image = listItemImageIndex(item);
    if (image == 27) {
        if (!FindObjectOwner(owner, name)) return {};
        image = 2;
    } else if (image == 28) {
        // The lookup works on copies that start with the synonym's own owner and name; they
        // replace the originals only once it has succeeded.
        QString targetOwner = owner, targetName = name, link;
        if (!GetSynonymTarget(name, targetOwner, targetName, link)) return {};
        owner = targetOwner;
        name = targetName;
        image = 2;
    }
    return objectScriptGenerator()(owner, name, image);
}

// The character index of the caret in its line.
int caretColumn(QsciScintilla* editor, int& line)
{
    // Scintilla positions count bytes, so subtracting the line start from the caret would give too
    // large a column after multi-byte text. In UTF-8, with the caret behind "あb", the difference
    // is 4 bytes but the character count is 2.
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    line = int(editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, pos));
    const long lineStart = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    return int(editor->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, lineStart, pos));
}

} // namespace

bool isCaretWordDelimiter(QChar c)
{
    // The dot is not in the set, so a qualified name such as SCOTT.EMP stays one word.
    static const QString delimiters = QStringLiteral("\t\n\r ()*+,-/;<=>");
    return delimiters.contains(c);
}

// Grows a range from the column in both directions until a delimiter stops it. For "select EMP.ID,
// x" and column 9, start moves back to 7 and end forward to 13, which gives "EMP.ID". With
// delimiters on both sides of the column the result is empty.
QString wordAtColumn(QString line, int column)
{
    // The full-width space ends a word like a normal one. It is replaced one for one, so the
    // column still fits the line.
    line.replace(QChar(0x3000), QLatin1Char(' '));
    // A column equal to the length is allowed: it is the caret behind the last character.
    column = qBound(0, column, int(line.size()));
    int start = column;
    // Testing the character before start lets a caret that stands directly behind a word still
    // find that word.
    while (start > 0 && !isCaretWordDelimiter(line.at(start - 1)))
        --start;
    int end = column;
    while (end < line.size() && !isCaretWordDelimiter(line.at(end)))
        ++end;
    return line.mid(start, end - start);
}

std::function<QStringList(const QString&, const QString&, int)>& objectScriptGenerator()
{
    // The static is created on the first call and handed out by reference, so assigning to the
    // result installs a generator. Until then it is empty, and scriptOf tests for that before
    // calling it.
    static std::function<QStringList(const QString&, const QString&, int)> generator;
    return generator;
}

void installObjectScripts()
{
    objectScriptGenerator() = [](const QString& owner, const QString& name, int image) {
        return GetObjectScript(owner, name, image);
    };
}

} // namespace zelvar::shell

using namespace zelvar::shell;

// --- Editor helpers -----------------------------------------------------------------------------

void TfrmMain::SelectEditorToken(QsciScintilla* editor)
{
    // Uses Scintilla's own word characters, not the delimiters of isCaretWordDelimiter, so the two
    // may disagree about where a word ends. If the caret touches no word, start and end both equal
    // the caret position and the selection becomes empty.
    if (!editor) return;
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long start = editor->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, pos, 1L);
    const long end = editor->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, pos, 1L);
    editor->SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
}

// Brings a zero-based row and character column into view and puts the caret there, with the row
// near the middle and the column about a third in from the left.
void TfrmMain::GotoEditorPosition(QsciScintilla* editor, int row, int column)
{
    if (!editor) return;
    const int visibleRows = int(editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    editor->setFirstVisibleLine(qMax(0, row - visibleRows / 2));
    // The width of an "M" in the default style stands for a column. The lower bound of 1 keeps the
    // division below from dividing by zero.
    const int charWidth = qMax(
        1, int(editor->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, long(QsciScintilla::STYLE_DEFAULT), "M")));
    const int visibleColumns = editor->viewport()->width() / charWidth;
    // The offset is in pixels. With a viewport of 800 and a character width of 8, 100 columns fit;
    // column 120 then gives (120 - 33) * 8 = 696.
    editor->SendScintilla(QsciScintilla::SCI_SETXOFFSET,
                          long(qMax(0, column - visibleColumns / 3) * charWidth));
    const long lineStart = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(row));
    // Steps over characters from the line start, because adding the column to a byte position
    // could land inside a multi-byte character.
    const long pos = editor->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, lineStart, long(column));
    editor->SendScintilla(QsciScintilla::SCI_GOTOPOS, pos);
    // SCI_GOTOPOS scrolls by itself to show the caret and may undo the centring, so the first line
    // is set once more.
    editor->setFirstVisibleLine(qMax(0, row - visibleRows / 2));
}

QString TfrmMain::GetWordAtCaret(QsciScintilla* editor) const
{
    if (!editor) return {};
    int line = 0;
    // caretColumn also fills in line, so it has to run before the text of that line is fetched.
    const int column = caretColumn(editor, line);
    return wordAtColumn(editor->text(line), column);
}

// --- Settings re-applied to the open windows -------------------------------------------------------

void TfrmMain::ApplyEditorSettingsToEditors()
{
    applyToWindows({{QStringLiteral("TfrmSQLEditor"), QStringLiteral("ApplySettings")},
                    {QStringLiteral("TfrmCreateProc"), QStringLiteral("ApplyEditorSettings")},
                    {QStringLiteral("TfrmScriptExc"), QStringLiteral("ApplySettings")}});
}

void TfrmMain::ApplyListOptionsToObjectLists()
{
    applyToWindows({{QStringLiteral("TfrmObjectList"), QStringLiteral("ApplyListOptions")}});
}

void TfrmMain::ApplyDesignerSettingsToEditors()
{
    applyToWindows({{QStringLiteral("TfrmSQLEditor"), QStringLiteral("ApplyDesignerSettings")}});
}

void TfrmMain::ApplyDataSettingsToWindows()
{
    // SQL editors take data settings through the same ApplySettings operation that
    // ApplyEditorSettingsToEditors calls.
    applyToWindows({{QStringLiteral("TfrmTableView"), QStringLiteral("ApplySettings")},
                    {QStringLiteral("TfrmSQLEditor"), QStringLiteral("ApplySettings")}});
}

// --- List views --------------------------------------------------------------------------------------

void TfrmMain::CopyListViewCaptions(QTreeWidget* listView)
{
    // With nothing selected the clipboard keeps its contents.
    const auto items = selectedListItems(listView);
    if (items.isEmpty()) return;
    WaitCursor wait;
    QStringList lines;
    for (const QTreeWidgetItem* item : items)
        lines << item->text(0);
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

// Copies a header row and the selected rows as tab-separated text, each row closed by CR LF, for
// example "Name\tOwner\r\nEMP\tSCOTT\r\n". The count in the message leaves the header row out.
void TfrmMain::CopyListViewText(QTreeWidget* listView)
{
    if (!listView || listView->topLevelItemCount() == 0) return;
    const auto items = selectedListItems(listView);
    if (items.isEmpty()) return;
    const int columns = listView->columnCount();
    QStringList captions;
    for (int c = 0; c < columns; ++c)
        captions << listView->headerItem()->text(c);
    QString text = captions.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (const QTreeWidgetItem* item : items) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << item->text(c);
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    ShowMsg(QStringLiteral("クリップボードに %1 件 コピーしました。").arg(items.size()), 0);
}

// --- Scripts of selected objects ------------------------------------------------------------------------

void TfrmMain::CopyObjectScripts(QTreeWidget* listView)
{
    const auto items = selectedListItems(listView);
    if (items.isEmpty()) return;
    QStringList lines;
    {
        // The inner block ends the hourglass before either message box opens.
        WaitCursor wait;
        for (const QTreeWidgetItem* item : items)
            lines << scriptOf(item);
    }
    // Objects without a script are left out silently; the error appears only when none of the
    // selection gave a line.
    if (lines.isEmpty()) {
        ShowMsg(QStringLiteral("定義情報の取得に失敗しました！"), 1);
        return;
    }
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    ShowMsg(QStringLiteral("スクリプトをクリップボードにコピーしました。"), 0);
}

void TfrmMain::PrintObjectScripts(QTreeWidget* listView)
{
    const auto items = selectedListItems(listView);
    for (const QTreeWidgetItem* item : items) {
        const QString title = QStringLiteral("%1.%2 のスクリプト内容").arg(item->text(1), item->text(0));
        QStringList lines;
        {
            WaitCursor wait;
            lines = scriptOf(item);
        }
        if (lines.isEmpty()) {
            ShowMsg(QStringLiteral("定義情報の取得に失敗しました！"), 1);
            // One object without a script does not stop the rest of the selection.
            continue;
        }
        zelvar::shell::PrepareScriptPrint(title, lines.join(QStringLiteral("\n")), true);
        // The selection size decides, not the number of scripts found: a single object opens the
        // preview, several go straight to the printer without one.
        if (items.size() == 1)
            zelvar::shell::PreviewScript(this);
        else
            zelvar::shell::PrintScript();
    }
}

void TfrmMain::OutputObjectScripts(QTreeWidget* listView)
{
    const auto items = selectedListItems(listView);
    if (items.isEmpty()) return;
    QStringList objects;
    QString lastOwner;
    for (const QTreeWidgetItem* item : items) {
        int image = listItemImageIndex(item);
        QString owner = item->text(1);
        QString name = item->text(0);
        if (image == 27) {
            FindObjectOwner(owner, name);
            image = 2;
        } else if (image == 28) {
            QString link;
            GetSynonymTarget(item->text(0), owner, name, link);
            image = 2;
        } else if (image < 0 || image > 20) {
            // Of the remaining image indexes only 0 to 20 are passed on; other items are dropped
            // from the list.
            continue;
        }
        // Each line reads image, name, owner, for example "2,EMP_V,SCOTT". Name and owner go in
        // through one arg call, so a percent sign in the name is not taken for a place marker.
        objects << QStringLiteral("%1,%2,%3").arg(image).arg(name, owner);
        lastOwner = owner;
    }
    WindowArgs args;
    args.owner = this;
    args.lines = objects;
    // The dialog gets the owner of the last object accepted in the loop.
    args.objectOwner = lastOwner;
    if (const WindowClass* cls = findWindowClass(QStringLiteral("TfrmScriptOutput")); cls && cls->showModal)
        cls->showModal(args);
}

// --- Other services ---------------------------------------------------------------------------------------

int TfrmMain::GetFileIconIndex(const QString& filePath)
{
    // Icons are cached by extension, compared with case, so "a.sql" and "b.sql" share one entry
    // while "a.SQL" gets its own. Files without a suffix share the entry of the empty extension.
    const QString suffix = QFileInfo(filePath).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    for (const TFileExtInfo& info : FileExtList)
        if (info.Extension == extension) return info.ImageIndex;
    QIcon icon;
    GetSmallFileIcon(filePath, icon);
    imlFile << icon;
    TFileExtInfo info;
    info.Extension = extension;
    // The icon has just been appended, so its index is the new size less one. Entries of imlFile
    // must not be removed or reordered, since FileExtList keeps these indexes.
    info.ImageIndex = int(imlFile.size()) - 1;
    FileExtList << info;
    return info.ImageIndex;
}

void TfrmMain::ShowHelpTopic(QWidget* window, int command, int data)
{
    if (HtmlHelpEntry) HtmlHelpEntry(window, HelpFileName, command, data);
}

bool TfrmMain::AskCompileChanges(const QString& objectName, int& button)
{
    // The raw answer goes back through button, so that a caller can tell No from Cancel; both
    // return false.
    button = zelvar::platform::messageBox(
        QStringLiteral("%1\r\n情報が変更されています。 コンパイルしますか？").arg(objectName),
        QStringLiteral("確認"), zelvar::platform::MB_YESNOCANCEL | zelvar::platform::MB_ICONINFORMATION,
        this);
    return button == zelvar::platform::IDYES;
}
