/*
 * Copies messages from an SQL editor's message list and leads from an error message to the word in
 * the editor that caused it. A double click first checks that the selected row is an error with a
 * line and a column. The place itself comes from the window's StatementStart, CurrentStatement and
 * ErrorPosition, which are turned into a Scintilla position and a selection. Offsets here count
 * characters while Scintilla positions count bytes, so each conversion goes by line start and then
 * by characters within the line.
 */
#include "sqleditor/OutputMessages.h"

#include "components/EditorEx.h"
#include "core/EventLog.h"
#include "shell/WebLinks.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTreeWidget>
#include <cmath>

namespace zelvar::sqleditor {

namespace {

bool isTokenDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral("\t\n\r ()*+,-/;<=>");
    return delimiters.contains(c);
}

QString kindText(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("情報");
    case 1:
        return QStringLiteral("警告");
    case 2:
        return QStringLiteral("エラー");
    // Kind 3 ends here too and gets an empty text. A copied message then starts with a TAB, so its
    // fields keep their places.
    default:
        return {};
    }
}

// The Scintilla position of the character count chars after position from.
long advanceChars(TEditorEx* view, long from, int chars)
{
    return view->SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, static_cast<unsigned long>(from),
                               static_cast<long>(chars));
}

} // namespace

long editorPositionOfOffset(TEditorEx* view, int offset)
{
    QString text = view->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    offset = std::clamp(offset, 0, static_cast<int>(text.size()));
    const QString before = text.left(offset);
    const long line = before.count(QLatin1Char('\n'));
    const int index = static_cast<int>(before.size() - (before.lastIndexOf(QLatin1Char('\n')) + 1));
    const long lineStart =
        view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return advanceChars(view, lineStart, index);
}

// In SELECT FOO, BAR the offset 7 gives FOO, as the comma at 10 ends the word. A full stop is no
// delimiter, so SCOTT.EMP stays whole. The result is empty when the offset lies outside the text
// or on a delimiter.
QString GetErrorToken(const QString& statementText, double errorPosition)
{
    const qsizetype start = std::lround(errorPosition);
    if (start < 0 || start >= statementText.size()) return {};
    qsizetype end = start;
    while (end < statementText.size() && !isTokenDelimiter(statementText.at(end)))
        ++end;
    return statementText.mid(start, end - start);
}

QString messageCopyText(int kind, const QString& line, const QString& column, const QString& text)
{
    return kindText(kind) + QLatin1Char('\t') + line + QLatin1Char('\t') + column + QLatin1Char('\t') + text;
}

bool MegCopy1Click(QTreeWidget* lvOutput)
{
    QTreeWidgetItem* item = lvOutput->currentItem();
    // The current item need not be selected, for example after its selection was removed, so both
    // are tested.
    if (!item || !item->isSelected()) return false;
    BeginWaitCursor(-11);
    QApplication::clipboard()->setText(
        messageCopyText(item->data(0, Qt::UserRole).toInt(), item->text(1), item->text(2), item->text(3)));
    EndWaitCursor();
    return true;
}

bool selectedMessageIsLocatedError(QTreeWidget* lvOutput)
{
    QTreeWidgetItem* item = lvOutput->currentItem();
    return item && item->isSelected() && item->data(0, Qt::UserRole).toInt() == 2 &&
           !item->text(1).isEmpty() && !item->text(2).isEmpty();
}

void selectErrorToken(TEditorEx* view, int statementStart, const QString& statementText, double errorPosition)
{
    const long startPos = editorPositionOfOffset(view, statementStart);
    const int offset = static_cast<int>(std::lround(errorPosition));
    view->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(startPos));
    // An offset equal to the text's size passes this test: the caret then goes to the statement's
    // end and the word is empty.
    if (offset <= 0 || offset > statementText.size()) {
        // No position: the caret goes to the statement's first character.
        int line = 0, index = 0;
        view->lineIndexFromPosition(static_cast<int>(startPos), &line, &index);
        view->setCursorPosition(line, index);
        view->ensureLineVisible(line);
        view->setFocus();
        return;
    }
    // The statement's lines are joined by CR LF; walk the editor line by line so that
    // the editor's own line ends do not matter.
    const QString before = statementText.left(offset);
    const int linesBefore = static_cast<int>(before.count(QLatin1Char('\n')));
    const int charsInLine = static_cast<int>(before.size() - (before.lastIndexOf(QLatin1Char('\n')) + 1));
    long pos = startPos;
    // A statement may begin in the middle of a line. An error on its first line is therefore
    // counted from the statement's start, and one further down from the start of its own line. For
    // SELECT A, CR LF, FROM XX the offset 15 has one LF before it and 15 - 10 = 5 characters in
    // its line, which leads to XX.
    if (linesBefore > 0) {
        const long firstLine =
            view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(startPos));
        pos = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                  static_cast<unsigned long>(firstLine + linesBefore));
    }
    pos = advanceChars(view, pos, charsInLine);
    const QString token = GetErrorToken(statementText, errorPosition);
    const long end = advanceChars(view, pos, static_cast<int>(token.size()));
    int line = 0, index = 0, endLine = 0, endIndex = 0;
    view->lineIndexFromPosition(static_cast<int>(pos), &line, &index);
    view->lineIndexFromPosition(static_cast<int>(end), &endLine, &endIndex);
    view->setCursorPosition(line, index);
    // Scroll the error's line to the middle of the view.
    const long visible = view->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    view->setFirstVisibleLine(std::max(0, line - static_cast<int>(visible / 2)));
    view->setSelection(line, index, endLine, endIndex);
    view->setFocus();
}

QMenu* createMessagePopup(QTreeWidget* lvOutput)
{
    auto* menu = new QMenu(lvOutput);
    menu->setObjectName(QStringLiteral("MessagePopup"));
    QAction* copy = menu->addAction(QStringLiteral("内容のコピー"));
    copy->setObjectName(QStringLiteral("MegCopy1"));
    // The list is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards. The menu is also the list's child and is deleted with it.
    QObject::connect(copy, &QAction::triggered, lvOutput, [lvOutput] { MegCopy1Click(lvOutput); });
    QAction* search = menu->addAction(QStringLiteral("インターネットでメッセージを検索"));
    search->setObjectName(QStringLiteral("RetrievalMess1"));
    QObject::connect(search, &QAction::triggered, lvOutput, [] { zelvar::shell::RetrievalMess1Click(); });
    lvOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(lvOutput, &QWidget::customContextMenuRequested, menu, [lvOutput, menu](const QPoint& p) {
        menu->popup(lvOutput->viewport()->mapToGlobal(p));
    });
    return menu;
}

} // namespace zelvar::sqleditor

// --- the SQL editor window's side ------------------------------------------------------------

void TfrmSQLEditor::lvOutputDblClick()
{
    using namespace zelvar::sqleditor;
    // The statement is joined by CR LF because selectErrorToken counts ErrorPosition in that form,
    // where a line end takes two characters.
    if (!selectedMessageIsLocatedError(lvOutput)) return;
    FocusRunEditor();
    selectErrorToken(ActiveEditor(), StatementStart, CurrentStatement.join(QStringLiteral("\r\n")),
                     ErrorPosition);
    UpdateCommandStates();
}

void TfrmSQLEditor::MegCopy1Click()
{
    // The qualified name is needed: inside this method a plain MegCopy1Click would find the method
    // itself.
    zelvar::sqleditor::MegCopy1Click(lvOutput);
}
