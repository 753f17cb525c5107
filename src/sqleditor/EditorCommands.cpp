#include "sqleditor/EditorCommands.h"

#include "sqleditor/Completion.h"
#include "components/FindReplace.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/TextConversions.h"

#include "components/CharKind.h"
#include "components/EditorEx.h"
#include "components/EditorMarks.h"
#include "components/Formater.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "platform/LockKeys.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "shell/CommonFrameDBGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QToolButton>

namespace zelvar::sqleditor {

namespace {

struct ButtonInfo {
    const char* name;
    const char* text;
    const char* hint;
    bool checkable;
    void (TfrmSQLEditor::*handler)();
};

const ButtonInfo kButtons[] = {
    {"btnUndo", "元に戻す", "取り消し", false, &TfrmSQLEditor::Undo1Click},
    {"btnRedo", "やり直し", "やり直し", false, &TfrmSQLEditor::Redo1Click},
    {"btnCut", "切取", "切り取り", false, &TfrmSQLEditor::Cut1Click},
    {"btnCopy", "コピー", "コピー", false, &TfrmSQLEditor::Copy1Click},
    {"btnPaste", "貼付", "貼り付け", false, &TfrmSQLEditor::Paste1Click},
    {"btnFind", "検索", "検索...", false, nullptr},
    {"btnReplace", "置換", "置換...", false, nullptr},
    {"btnFindNext", "次検索", "次を検索", false, &TfrmSQLEditor::FindNext1Click},
    {"btnFindPrior", "前検索", "前を検索", false, &TfrmSQLEditor::FindPrior1Click},
    {"btnTabIndent", "インデント", "インデント", false, &TfrmSQLEditor::TabIndent1Click},
    {"btnTabUnIndent", "逆インデント", "逆インデント", false, &TfrmSQLEditor::TabUnIndent1Click},
    {"btnComment", "コメント", "コメント・ブロック", false, &TfrmSQLEditor::Comment1Click},
    {"btnUnComment", "非コメント", "非コメント・ブロック", false, &TfrmSQLEditor::UnComment1Click},
    {"btnUpperCase", "大文字", "大文字", false, &TfrmSQLEditor::btnUpperCaseClick},
    {"btnLowerCase", "小文字", "小文字", false, &TfrmSQLEditor::btnLowerCaseClick},
    {"btnChangeCase", "大/小", "大文字/小文字の反転", false, &TfrmSQLEditor::btnChangeCaseClick},
    {"btnInitCap", "先頭大文字", "先頭文字を大文字", false, &TfrmSQLEditor::btnInitCapClick},
    {"btnFormater", "整形", "SQLフォーマット", false, &TfrmSQLEditor::Formater1Click},
    {"btnUnFormater", "整形解除", "SQLをフォーマット前の状態に戻す", false,
     &TfrmSQLEditor::btnUnFormaterClick},
    {"btnJumpHome", "先頭", "ファイルの先頭", false, &TfrmSQLEditor::JumpHome1Click},
    {"btnJumpEnd", "最後", "ファイルの最後", false, &TfrmSQLEditor::JumpEnd1Click},
    {"btnJumpRow", "行へ", "指定行...", false, &TfrmSQLEditor::JumpRow1Click},
    {"btnEditProhibit", "禁止", "編集禁止", true, &TfrmSQLEditor::EditProhibit1Click},
    {"btnChangeViewMark", "空白表示", "スペース・タブを表示/非表示", false,
     &TfrmSQLEditor::ChangeViewMark1Click},
    {"btnChangeParenMark", "括弧", "括弧の強調表示", true, &TfrmSQLEditor::ChangeParenMark1Click},
};

QToolButton* findButton(const TfrmSQLEditor* form, const char* name)
{
    return form->findChild<QToolButton*>(QLatin1String(name));
}

void enableButton(const TfrmSQLEditor* form, const char* name, bool on)
{
    if (QToolButton* b = findButton(form, name)) b->setEnabled(on);
}

void downButton(const TfrmSQLEditor* form, const char* name, bool on)
{
    if (QToolButton* b = findButton(form, name)) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

QAction* addItem(QMenu* menu, const char* name, const QString& text, std::function<void()> run)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return a;
}

// Inserts the lines of Text as a box: each line at the caret's display column of
// one row, from the caret's row down, padding short rows with blanks and adding rows
// at the end of the text where needed. The caret ends after the last line.
void pasteBox(TEditorEx* view, const QString& text)
{
    using Sci = QsciScintillaBase;
    view->beginUndoAction();
    if (view->hasSelectedText()) view->removeSelectedText();
    const long caret = view->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long first = view->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    const long column = view->SendScintilla(Sci::SCI_GETCOLUMN, caret);
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = plain.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    long end = caret;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const long line = first + long(i);
        if (line >= view->SendScintilla(Sci::SCI_GETLINECOUNT)) {
            const QByteArray br = view->LineBreak().toUtf8();
            view->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(br.size()), br.constData());
        }
        const long pos = view->SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
        const long reached = view->SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
        const QByteArray piece =
            (QString(std::max(0L, column - reached), QLatin1Char(' ')) + lines[i]).toUtf8();
        view->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), piece.constData());
        end = pos + piece.size();
    }
    view->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(end));
    view->endUndoAction();
}

// Whether the clipboard's text came from a box selection of an editor.
bool holdsBox(const QMimeData* data)
{
    return data->hasFormat(QStringLiteral("text/x-qscintilla-rectangular")) ||
           data->hasFormat(QStringLiteral("MSDEVColumnSelect"));
}

// The whole text of the pane replaced in one undo step; the caret to the start.
void replaceWholeText(TEditorEx* view, const QString& text)
{
    view->beginUndoAction();
    view->selectAll();
    view->replaceSelectedText(text);
    view->endUndoAction();
    view->setCursorPosition(0, 0);
}

} // namespace

void buildEditorCommands(TfrmSQLEditor* form)
{
    auto* bar = static_cast<QHBoxLayout*>(form->pnlEditorButton2->layout());
    const int before = bar->count() - 1; // ahead of the closing stretch
    int at = before;
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(form->pnlEditorButton2);
        b->setObjectName(QLatin1String(info.name));
        b->setText(QString::fromUtf8(info.text));
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setCheckable(info.checkable);
        b->setAutoRaise(true);
        bar->insertWidget(at++, b);
        if (info.handler)
            QObject::connect(b, &QToolButton::clicked, form, [form, h = info.handler] { (form->*h)(); });
    }
    // The paste button's drop-down holds the clipboard history commands.
    if (QToolButton* paste = findButton(form, "btnPaste"); paste && form->PastePopupPopup) {
        paste->setMenu(form->PastePopupPopup);
        paste->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QObject::connect(findButton(form, "btnFind"), &QToolButton::clicked, form,
                     [form] { form->Find1Click(0); });
    QObject::connect(findButton(form, "btnReplace"), &QToolButton::clicked, form,
                     [form] { form->Find1Click(1); });
    QObject::connect(form->btnUseSQLPlusCmd, &QToolButton::toggled, form,
                     [form] { form->UpdateCommandStates(); });

    if (!form->EditorPopup) {
        form->EditorPopup = new QMenu(form);
        form->EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    }
    QMenu* m = form->EditorPopup;
    // The file commands built the clipboard and undo items already; the rest follow them.
    if (!m->findChild<QAction*>(QStringLiteral("Undo1"))) {
        addItem(m, "Undo1", QStringLiteral("取り消し"), [form] { form->Undo1Click(); });
        addItem(m, "Redo1", QStringLiteral("やり直し"), [form] { form->Redo1Click(); });
        m->addSeparator();
        addItem(m, "Cut1", QStringLiteral("切り取り"), [form] { form->Cut1Click(); });
        addItem(m, "Copy1", QStringLiteral("コピー"), [form] { form->Copy1Click(); });
        addItem(m, "Paste1", QStringLiteral("貼り付け"), [form] { form->Paste1Click(); });
        addItem(m, "SelectAll1", QStringLiteral("すべて選択"), [form] { form->SelectAll1Click(); });
    }
    m->addSeparator();
    QMenu* setMarks = m->addMenu(QStringLiteral("しおりの設定"));
    setMarks->setObjectName(QStringLiteral("SetRowMarks1"));
    QMenu* jumpMarks = m->addMenu(QStringLiteral("しおりに移動"));
    jumpMarks->setObjectName(QStringLiteral("JumpRowMarks1"));
    for (int n = 0; n < 10; ++n) {
        QAction* set =
            addItem(setMarks, "", QStringLiteral("しおり%1").arg(n), [form, n] { form->SetMarks0Click(n); });
        set->setObjectName(QStringLiteral("SetMarks%1").arg(n));
        set->setCheckable(true);
        QAction* jump = addItem(jumpMarks, "", QStringLiteral("しおり%1").arg(n),
                                [form, n] { form->JumpMarks0Click(n); });
        jump->setObjectName(QStringLiteral("JumpMarks%1").arg(n));
    }
    for (QMenu* sub : {setMarks, jumpMarks})
        QObject::connect(sub, &QMenu::aboutToShow, form, [form] { form->SetRowMarks1Click(); });
    addItem(m, "Next1", QStringLiteral("次へ(&N)"), [form] { form->Next1Click(); });
    addItem(m, "Prior1", QStringLiteral("前へ(&P)"), [form] { form->Prior1Click(); });
    addItem(m, "ClearMarks1", QStringLiteral("しおりのクリア"), [form] { form->ClearMarks1Click(); });
    m->addSeparator();
    addItem(m, "Comment1", QStringLiteral("コメント・ブロック"), [form] { form->Comment1Click(); });
    addItem(m, "UnComment1", QStringLiteral("非コメント・ブロック"), [form] { form->UnComment1Click(); });
    addItem(m, "TabIndent1", QStringLiteral("インデント"), [form] { form->TabIndent1Click(); });
    addItem(m, "TabUnIndent1", QStringLiteral("逆インデント"), [form] { form->TabUnIndent1Click(); });
    addItem(m, "UpperCase1", QStringLiteral("大文字"), [form] { form->btnUpperCaseClick(); });
    addItem(m, "LowerCase1", QStringLiteral("小文字"), [form] { form->btnLowerCaseClick(); });
    addItem(m, "ChangeCase1", QStringLiteral("大文字/小文字の反転"), [form] { form->btnChangeCaseClick(); });
    addItem(m, "InitCap1", QStringLiteral("先頭文字を大文字"), [form] { form->btnInitCapClick(); });
    addItem(m, "Formater1", QStringLiteral("SQLフォーマット"), [form] { form->Formater1Click(); });
    m->addSeparator();
    addItem(m, "Find1", QStringLiteral("検索..."), [form] { form->Find1Click(0); });
    addItem(m, "Replace1", QStringLiteral("置換..."), [form] { form->Find1Click(1); });
    addItem(m, "FindNext1", QStringLiteral("次を検索"), [form] { form->FindNext1Click(); });
    addItem(m, "FindPrior1", QStringLiteral("前を検索"), [form] { form->FindPrior1Click(); });
    addItem(m, "FindClear1", QStringLiteral("強調表示の解除"), [form] { form->FindClear1Click(); });
    addItem(m, "SavePoint1", QStringLiteral("検索開始位置へ戻る"), [form] { form->SavePoint1Click(); });
    m->addSeparator();
    addItem(m, "JumpHome1", QStringLiteral("ファイルの先頭"), [form] { form->JumpHome1Click(); });
    addItem(m, "JumpEnd1", QStringLiteral("ファイルの最後"), [form] { form->JumpEnd1Click(); });
    addItem(m, "JumpRow1", QStringLiteral("指定行..."), [form] { form->JumpRow1Click(); });
    m->addSeparator();
    addItem(m, "EditProhibit1", QStringLiteral("編集禁止"), [form] { form->EditProhibit1Click(); });
    addItem(m, "ChangeViewMark1", QStringLiteral("スペース・タブを表示/非表示"),
            [form] { form->ChangeViewMark1Click(); });
    addItem(m, "ChangeParenMark1", QStringLiteral("括弧の強調表示"),
            [form] { form->ChangeParenMark1Click(); });
    addItem(m, "UseSQLPlusCmd1", QStringLiteral("SQL*Plusコマンドを使用する"),
            [form] { form->UseSQLPlusCmd1Click(); });
    QObject::connect(m, &QMenu::aboutToShow, form, [form] { form->SetRowMarks1Click(); });
    form->AttachEditorPopup(form->SQLText);

    // Status panels 2 to 6: line and column, modified, insert mode, CAPS, NUM.
    const int widths[] = {100, 58, 36, 43, 36};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(form->StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 2));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(widths[i]);
        form->StatusBar->addPermanentWidget(label);
    }
    form->Completion = new TCompletion(form);
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;
using namespace zelvar::components;

// --- clipboard and undo ----------------------------------------------------------------------

void TfrmSQLEditor::Undo1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    view->undo();
    UpdateCommandStates();
}

void TfrmSQLEditor::Redo1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    view->redo();
    UpdateCommandStates();
}

void TfrmSQLEditor::Cut1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    view->cut();
    UpdateCommandStates();
}

void TfrmSQLEditor::Copy1Click()
{
    ActiveEditor()->copy();
    UpdateCommandStates();
}

void TfrmSQLEditor::Paste1Click()
{
    TEditorEx* view = ActiveEditor();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (view->isReadOnly() || !data || !data->hasText()) return;
    ResultCurrent = false;
    if (ExtensionMode) {
        const QString text = ConvertPlaceholders(data->text());
        if (holdsBox(data))
            pasteBox(view, text);
        else
            view->replaceSelectedText(text);
    } else {
        view->paste();
    }
    SQLTextChange();
}

void TfrmSQLEditor::SelectAll1Click()
{
    ActiveEditor()->selectAll();
    UpdateCommandStates();
}

// --- bookmarks -------------------------------------------------------------------------------

void TfrmSQLEditor::SetMarks0Click(int tag)
{
    ToggleBookmark(tag);
}

void TfrmSQLEditor::ToggleBookmark(int n)
{
    if (n < 0 || n > 9) return;
    RowMarkSet[n] = zelvar::components::ToggleBookmarkAtCaret(ActiveEditor(), n);
    ActiveEditor()->update();
    OtherEditor()->update();
}

void TfrmSQLEditor::JumpMarks0Click(int tag)
{
    zelvar::components::JumpToBookmark(ActiveEditor(), tag);
}

bool TfrmSQLEditor::RowHasBookmark(int row) const
{
    return zelvar::components::RowHasBookmark(ActiveEditor(), row);
}

void TfrmSQLEditor::Next1Click()
{
    zelvar::components::JumpToNextBookmark(ActiveEditor());
}

void TfrmSQLEditor::Prior1Click()
{
    zelvar::components::JumpToPriorBookmark(ActiveEditor());
}

void TfrmSQLEditor::ClearBookmarks()
{
    for (bool& set : RowMarkSet)
        set = false;
    zelvar::components::ClearBookmarks(SQLText);
    OtherEditor()->update();
}

void TfrmSQLEditor::ClearMarks1Click()
{
    ClearBookmarks();
}

int TfrmSQLEditor::BookmarkCount() const
{
    int count = 0;
    for (bool set : RowMarkSet)
        count += set ? 1 : 0;
    return count;
}

void TfrmSQLEditor::SetRowMarks1Click()
{
    for (int n = 0; n < 10; ++n) {
        if (auto* a = findChild<QAction*>(QStringLiteral("SetMarks%1").arg(n))) a->setChecked(RowMarkSet[n]);
        if (auto* a = findChild<QAction*>(QStringLiteral("JumpMarks%1").arg(n))) a->setEnabled(RowMarkSet[n]);
    }
    const bool any = BookmarkCount() > 0;
    for (const char* name : {"Next1", "Prior1"})
        if (auto* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(any);
}

// --- comments, indentation, case -------------------------------------------------------------

void TfrmSQLEditor::Comment1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    view->CommentOutLines();
    UpdateCommandStates();
}

void TfrmSQLEditor::UnComment1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    view->UncommentLines();
    UpdateCommandStates();
}

void TfrmSQLEditor::TabIndent1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly() || !view->hasSelectedText()) return;
    ResultCurrent = false;
    view->IndentSelection();
    UpdateCommandStates();
}

void TfrmSQLEditor::TabUnIndent1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly() || !view->hasSelectedText()) return;
    ResultCurrent = false;
    view->UnindentSelection();
    UpdateCommandStates();
}

static void convertSelection(TfrmSQLEditor* form, QString (*convert)(const QString&))
{
    TEditorEx* view = form->ActiveEditor();
    if (view->isReadOnly() || !view->hasSelectedText()) return;
    form->ResultCurrent = false;
    ConvertSelection(view, convert);
    form->UpdateCommandStates();
}

void TfrmSQLEditor::btnUpperCaseClick()
{
    convertSelection(this, upperCaseText);
}

void TfrmSQLEditor::btnLowerCaseClick()
{
    convertSelection(this, lowerCaseText);
}

void TfrmSQLEditor::btnChangeCaseClick()
{
    convertSelection(this, toggleCaseText);
}

void TfrmSQLEditor::btnInitCapClick()
{
    convertSelection(this, initCapText);
}

// --- format ----------------------------------------------------------------------------------

void TfrmSQLEditor::Formater1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    ResultCurrent = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFormater* formatter = SharedFormatter();
    const QString text = view->text();
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    formatter->setSQL(plain.split(QLatin1Char('\n')));
    formatter->FormatSQL();
    // The text before formatting is kept for undo format and also given to the clipboard.
    PreFormatText = text;
    HasPreFormatText = true;
    QApplication::clipboard()->setText(text);
    replaceWholeText(view, formatter->FormatedSQL().join(view->LineBreak()));
    QApplication::restoreOverrideCursor();
    UpdateCommandStates();
}

void TfrmSQLEditor::btnUnFormaterClick()
{
    TEditorEx* view = ActiveEditor();
    if (view->isReadOnly()) return;
    if (ConfirmYesNo(QStringLiteral("SQLをフォーマット前の状態に戻してもよいですか？")) != 6) return;
    if (!HasPreFormatText) return;
    ResultCurrent = false;
    replaceWholeText(view, PreFormatText);
    UpdateCommandStates();
}

// --- find, jumps, display --------------------------------------------------------------------

void TfrmSQLEditor::Find1Click(int tag)
{
    TEditorEx* view = ActiveEditor();
    if (view->length() == 0) return;
    SearchStarted = true;
    view->getCursorPosition(&SearchStartRow, &SearchStartColumn);
    int replaced = 0;
    if (!FindOrReplaceAsked(view, IsSplit() ? OtherEditor() : nullptr, tag, FindText, ReplaceText, SearchOptions,
                            replaced, this))
        return;
    if (tag == 1) ResultCurrent = false;
    UpdateCommandStates();
}

void TfrmSQLEditor::FindNext1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->length() == 0 || FindText.isEmpty()) return;
    SearchOptions |= soptForward;
    FindInEditor(view, FindText, SearchOptions);
    UpdateCommandStates();
}

void TfrmSQLEditor::FindPrior1Click()
{
    TEditorEx* view = ActiveEditor();
    if (view->length() == 0 || FindText.isEmpty()) return;
    SearchOptions &= ~unsigned(soptForward);
    FindInEditor(view, FindText, SearchOptions);
    UpdateCommandStates();
}

void TfrmSQLEditor::FindClear1Click()
{
    ActiveEditor()->setFindString(QString());
}

void TfrmSQLEditor::JumpHome1Click()
{
    TEditorEx* view = ActiveEditor();
    view->setCursorPosition(0, 0);
    view->ensureCursorVisible();
}

void TfrmSQLEditor::JumpEnd1Click()
{
    TEditorEx* view = ActiveEditor();
    view->setCursorPosition(std::max(0, view->lines() - 1), 0);
    view->ensureCursorVisible();
}

void TfrmSQLEditor::JumpRow1Click()
{
    if (JumpToRowAsked(ActiveEditor(), this)) UpdateCommandStates();
}

void TfrmSQLEditor::EditProhibit1Click()
{
    TEditorEx* view = ActiveEditor();
    view->setReadOnly(!view->isReadOnly());
    UpdateCommandStates();
}

void TfrmSQLEditor::ChangeViewMark1Click()
{
    TEditorEx* view = ActiveEditor();
    const TEditorExMarks marks = zelvar::components::ToggleSpaceMarks(view);
    if (IsSplit()) OtherEditor()->setExMarks(marks);
    view->update();
    OtherEditor()->update();
}

void TfrmSQLEditor::ChangeParenMark1Click()
{
    TEditorEx* view = ActiveEditor();
    const TEditorExMarks marks = zelvar::components::ToggleParenMark(view);
    if (IsSplit()) OtherEditor()->setExMarks(marks);
    view->update();
    OtherEditor()->update();
    UpdateCommandStates();
}

void TfrmSQLEditor::UseSQLPlusCmd1Click()
{
    btnUseSQLPlusCmd->setChecked(!btnUseSQLPlusCmd->isChecked());
}

// --- keys ------------------------------------------------------------------------------------

bool TfrmSQLEditor::EditorCommandKey(TEditorEx* view, int key, Qt::KeyboardModifiers mods, bool run)
{
    const auto m = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = m == Qt::ControlModifier;
    const bool ctrlShift = m == (Qt::ControlModifier | Qt::ShiftModifier);
    std::function<void()> command;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int n = key - Qt::Key_0;
        if (m == (Qt::ControlModifier | Qt::AltModifier))
            command = [this, n] { SetMarks0Click(n); };
        else if (ctrl)
            command = [this, n] { JumpMarks0Click(n); };
    } else if (ctrl) {
        switch (key) {
        case Qt::Key_Z:
            command = [this] { Undo1Click(); };
            break;
        case Qt::Key_Y:
            command = [this] { Redo1Click(); };
            break;
        case Qt::Key_X:
            command = [this] { Cut1Click(); };
            break;
        case Qt::Key_C:
            command = [this] { Copy1Click(); };
            break;
        case Qt::Key_V:
            command = [this] { Paste1Click(); };
            break;
        case Qt::Key_A:
            command = [this] { SelectAll1Click(); };
            break;
        case Qt::Key_N:
            command = [this] { Next1Click(); };
            break;
        case Qt::Key_P:
            command = [this] { Prior1Click(); };
            break;
        case Qt::Key_U:
            command = [this] { btnUpperCaseClick(); };
            break;
        case Qt::Key_L:
            command = [this] { btnLowerCaseClick(); };
            break;
        case Qt::Key_I:
            command = [this] { btnInitCapClick(); };
            break;
        case Qt::Key_F:
            command = [this] { Find1Click(0); };
            break;
        case Qt::Key_R:
            command = [this] { Find1Click(1); };
            break;
        case Qt::Key_Home:
            command = [this] { JumpHome1Click(); };
            break;
        case Qt::Key_End:
            command = [this] { JumpEnd1Click(); };
            break;
        case Qt::Key_J:
            command = [this] { JumpRow1Click(); };
            break;
        case Qt::Key_Minus:
            if (!view->isReadOnly()) command = [this] { Comment1Click(); };
            break;
        default:
            break;
        }
    } else if (ctrlShift) {
        switch (key) {
        case Qt::Key_Space:
            command = [this] { ChangeViewMark1Click(); };
            break;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            command = [this] { ChangeParenMark1Click(); };
            break;
        // Ctrl+Shift+"-": the key gives "_" on most layouts and "=" on the Japanese one.
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
        case Qt::Key_Equal:
            if (!view->isReadOnly()) command = [this] { UnComment1Click(); };
            break;
        default:
            break;
        }
    } else if (key == Qt::Key_F3 && (m == Qt::NoModifier || m == Qt::ShiftModifier)) {
        if (m == Qt::NoModifier)
            command = [this] { FindNext1Click(); };
        else
            command = [this] { FindPrior1Click(); };
    }
    if (!command) return false;
    if (run) command();
    return true;
}

// --- command states --------------------------------------------------------------------------

void TfrmSQLEditor::UpdateEditorCommandStates()
{
    TEditorEx* view = ActiveEditor();
    const bool text = view->length() > 0;
    const bool sel = view->hasSelectedText();
    const bool focus = view->hasFocus();
    const bool ro = view->isReadOnly();
    const bool design = btnShowDesignView->isChecked();
    const bool findText = !FindText.isEmpty();
    TOCIQuery* q = ResultQuery();

    enableButton(this, "btnOpen", !ro && !sel);
    enableButton(this, "btnPrint", !ReadOnlyLogon);
    enableButton(this, "btnPreview", text);
    if (btnExportData)
        zelvar::shell::setCommandEnabled(btnExportData, ResultFrame && q && q->Active() && !ReadOnlyLogon);
    enableButton(this, "btnSave", text && !sel);
    enableButton(this, "btnAddTables", design);
    enableButton(this, "btnSum", design);
    for (const char* name : {"btnGO", "btnSQLPlus", "btnExplan"})
        enableButton(this, name, text);
    enableButton(this, "btnSQLPrior", !ro);
    enableButton(this, "btnSQLNext", !ro);
    enableButton(this, "btnHistory", !ro && !SqlHistoryList.isEmpty());
    enableButton(this, "btnSQLClear", !ro && text);
    enableButton(this, "btnUndo", focus && !ro && view->isUndoAvailable());
    enableButton(this, "btnRedo", focus && !ro && view->isRedoAvailable());
    for (const char* name : {"btnCut", "btnTabIndent", "btnTabUnIndent"})
        enableButton(this, name, focus && sel && !ro);
    enableButton(this, "btnCopy", focus && sel);
    for (const char* name : {"btnPaste", "btnComment", "btnUnComment"})
        enableButton(this, name, focus && !ro);
    enableButton(this, "btnFind", focus && text);
    enableButton(this, "btnFindNext", focus && text && findText);
    enableButton(this, "btnFindPrior", focus && text && findText);
    enableButton(this, "btnReplace", focus && text && !ro);
    for (const char* name : {"btnJumpHome", "btnJumpEnd", "btnJumpRow"})
        enableButton(this, name, focus && text && !sel);
    for (const char* name : {"btnUpperCase", "btnLowerCase", "btnChangeCase", "btnInitCap"})
        enableButton(this, name, focus && !ro && sel);
    enableButton(this, "btnFormater", !ro);

    downButton(this, "btnEditProhibit", ro);
    downButton(this, "btnChangeParenMark", view->ExMarks().Mark(TEditorExMarks::ParenMark).Visible);
    downButton(this, "btnSplit", IsSplit());
    UpdateEditorStatusBar();
}

void TfrmSQLEditor::UpdateEditorStatusBar()
{
    TEditorEx* view = ActiveEditor();
    int row = 0, col = 0;
    view->getCursorPosition(&row, &col);
    const zelvar::platform::LockKeyState locks = zelvar::platform::lockKeyState();
    const QStringList panels = EditorStatusPanelTexts(row, col, view->overwriteMode(), view->isModified(),
                                                      view->length() > 0, locks.caps, locks.num);
    for (int i = 2; i <= 6; ++i)
        if (auto* label = StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i)))
            if (label->text() != panels[i]) label->setText(panels[i]);
}
