// The editing commands of the stored program editor: the pop-up menu, the extended tool
// bar, the keys of the panes, two panes on one text, bookmarks, case and character-kind
// conversions, key macros and the command states.
#include "CreateProc.h"

#include "components/CharKind.h"
#include "components/EditorEx.h"
#include "components/EditorMarks.h"
#include "components/FindReplace.h"
#include "components/KeyMacros.h"
#include "components/NumberEdit.h"
#include "components/SourceConvMenu.h"
#include "components/TextConversions.h"
#include "components/VariableDialog.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SourceTemplates.h"
#include "core/StrUtils.h"
#include "platform/LockKeys.h"
#include "platform/Screen.h"
#include "shell/Cursors.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::components;

namespace {

// The extended tool bar: button, text, hint, toggle, handler.
struct ButtonInfo {
    const char* name;
    const char* text;
    const char* hint;
    bool checkable;
    void (TfrmCreateProc::*handler)();
};

const ButtonInfo kButtons[] = {
    {"btnUndo", "元に戻す", "元に戻す (Ctrl+Z)", false, &TfrmCreateProc::Undo1Click},
    {"btnRedo", "やり直し", "やり直し (Ctrl+Y)", false, &TfrmCreateProc::Redo1Click},
    {"btnCut", "切取", "切り取り (Ctrl+X)", false, &TfrmCreateProc::Cut1Click},
    {"btnCopy", "コピー", "コピー (Ctrl+C)", false, &TfrmCreateProc::Copy1Click},
    {"btnPaste", "貼付", "貼り付け (Ctrl+V)", false, &TfrmCreateProc::Paste1Click},
    {"btnFind", "検索", "検索 (Ctrl+F)", false, nullptr},
    {"btnReplace", "置換", "置換 (Ctrl+R)", false, nullptr},
    {"btnFindNext", "次検索", "次を検索 (F3)", false, nullptr},
    {"btnFindPrior", "前検索", "前を検索 (Shift+F3)", false, nullptr},
    {"btnJumpHome", "先頭", "ファイルの先頭 (Ctrl+Home)", false, &TfrmCreateProc::JumpHome1Click},
    {"btnJumpEnd", "最後", "ファイルの最後 (Ctrl+End)", false, &TfrmCreateProc::JumpEnd1Click},
    {"btnJumpRow", "行へ", "指定行へ移動 (Ctrl+J)", false, &TfrmCreateProc::JumpRow1Click},
    {"btnTabIndent", "インデント", "インデント", false, &TfrmCreateProc::TabIndent1Click},
    {"btnTabUnIndent", "逆インデント", "逆インデント", false, &TfrmCreateProc::TabUnIndent1Click},
    {"btnUpperCase", "大文字", "大文字 (Ctrl+U)", false, &TfrmCreateProc::btnUpperCaseClick},
    {"btnLowerCase", "小文字", "小文字", false, &TfrmCreateProc::btnLowerCaseClick},
    {"btnChangeCase", "大/小", "大文字/小文字の反転", false, &TfrmCreateProc::btnChangeCaseClick},
    {"btnInitCap", "先頭大文字", "先頭文字を大文字 (Ctrl+I)", false, &TfrmCreateProc::btnInitCapClick},
    {"btnComment", "コメント", "コメント・ブロック", false, &TfrmCreateProc::Comment1Click},
    {"btnUnComment", "非コメント", "非コメント・ブロック", false, &TfrmCreateProc::UnComment1Click},
    {"btnEditProhibit", "禁止", "編集禁止", true, &TfrmCreateProc::EditProhibit1Click},
    {"btnChangeViewMark", "空白表示", "スペース・タブを表示/非表示 (Shift+Ctrl+Space)", false,
     &TfrmCreateProc::ChangeViewMark1Click},
    {"btnChangeParenMark", "括弧", "括弧の強調表示 (Shift+Ctrl+[)", true,
     &TfrmCreateProc::ChangeParenMark1Click},
    {"btnSplit", "分割", "２つに分割 (Ctrl+F5)", true, &TfrmCreateProc::Split1Click},
};

// The digit of Ctrl+0..9 and Shift+Ctrl+0..9: the key itself, or with Shift (which
// gives the shifted sign on most layouts) the digit row's key position under X11.
int digitOf(const QKeyEvent* key)
{
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) return key->key() - Qt::Key_0;
    const quint32 code = key->nativeScanCode(); // X11 key codes 10 ("1") to 19 ("0")
    if (code >= 10 && code <= 19) return int(code - 9) % 10;
    return -1;
}

} // namespace

// --- building ---------------------------------------------------------------------------------

void TfrmCreateProc::buildEditorPopup()
{
    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    // The keys are the panes' own (EditorCommandKey); the items only show them.
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                            std::function<void()> handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return action;
    };
    const auto sub = [this](QMenu* menu, const char* name, const QString& caption) {
        QMenu* m = menu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* m = EditorPopup;
    add(m, "Undo1", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { Undo1Click(); });
    add(m, "Redo1", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this] { Redo1Click(); });
    m->addSeparator();
    add(m, "Cut1", QStringLiteral("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X),
        [this] { Cut1Click(); });
    add(m, "Copy1", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { Copy1Click(); });
    add(m, "Paste1", QStringLiteral("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V),
        [this] { Paste1Click(); });
    add(m, "SelectAll1", QStringLiteral("すべて選択(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { SelectAll1Click(); });
    m->addSeparator();
    add(m, "Find1", QStringLiteral("検索..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find1Click(0); });
    add(m, "Replace1", QStringLiteral("置換..."), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { Find1Click(1); });
    add(m, "FindNext1", QStringLiteral("次を検索"), QKeySequence(Qt::Key_F3), [this] { FindAgain(true); });
    add(m, "FindPrior1", QStringLiteral("前を検索"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        [this] { FindAgain(false); });
    add(m, "SavePoint1", QStringLiteral("検索開始位置へ戻る"), QKeySequence(), [this] { SavePoint1Click(); });
    m->addSeparator();
    QMenu* setMarks = sub(m, "SetRowMarks1", QStringLiteral("しおりの設定"));
    QMenu* jumpMarks = sub(m, "JumpRowMarks1", QStringLiteral("しおりに移動"));
    for (int n = 0; n < 10; ++n) {
        const QByteArray setName = QStringLiteral("SetMarks%1").arg(n).toLatin1();
        const QByteArray jumpName = QStringLiteral("JumpMarks%1").arg(n).toLatin1();
        add(setMarks, setName.constData(), QStringLiteral("しおり%1").arg(n),
            QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key(Qt::Key_0 + n)), [this, n] { SetMark(n); })
            ->setCheckable(true);
        add(jumpMarks, jumpName.constData(), QStringLiteral("しおり%1").arg(n),
            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)), [this, n] { JumpMark(n); });
    }
    for (QMenu* marks : {setMarks, jumpMarks})
        connect(marks, &QMenu::aboutToShow, this, [this] { SetRowMarks1Click(); });
    add(m, "Next1", QStringLiteral("次へ(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { Next1Click(); });
    add(m, "Prior1", QStringLiteral("前へ(&P)"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { Prior1Click(); });
    add(m, "ClearMarks1", QStringLiteral("しおりのクリア"), QKeySequence(), [this] { ClearMarks1Click(); });
    m->addSeparator();
    add(m, "JumpHome1", QStringLiteral("ファイルの先頭"), QKeySequence(Qt::CTRL | Qt::Key_Home),
        [this] { JumpHome1Click(); });
    add(m, "JumpEnd1", QStringLiteral("ファイルの最後"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { JumpEnd1Click(); });
    add(m, "JumpRow1", QStringLiteral("指定行..."), QKeySequence(Qt::CTRL | Qt::Key_J),
        [this] { JumpRow1Click(); });
    m->addSeparator();
    add(m, "TabIndent1", QStringLiteral("インデント"), QKeySequence(), [this] { TabIndent1Click(); });
    add(m, "TabUnIndent1", QStringLiteral("逆インデント"), QKeySequence(), [this] { TabUnIndent1Click(); });
    add(m, "UpperCase1", QStringLiteral("大文字"), QKeySequence(Qt::CTRL | Qt::Key_U),
        [this] { btnUpperCaseClick(); });
    // Ctrl+L belongs to the panes' key handler (deleting the caret row): lower case keeps
    // its menu item and button without the key.
    add(m, "LowerCase1", QStringLiteral("小文字"), QKeySequence(), [this] { btnLowerCaseClick(); });
    add(m, "ChangeCase1", QStringLiteral("大文字/小文字の反転"), QKeySequence(),
        [this] { btnChangeCaseClick(); });
    add(m, "InitCap1", QStringLiteral("先頭文字を大文字"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { btnInitCapClick(); });
    add(m, "ConvCharKind1", QStringLiteral("文字種の変換..."), QKeySequence(),
        [this] { ConvCharKind1Click(); });
    QMenu* conv = sub(m, "StrConv1", QStringLiteral("選択範囲の変換"));
    add(conv, "SQLConvert1", QStringLiteral("SQL文の変換(Oracle → VB)..."), QKeySequence(),
        [this] { SQLConvert1Click(); });
    add(conv, "SQLConvert2", QStringLiteral("SQL文の変換(VB → Oracle)..."), QKeySequence(),
        [this] { SQLConvert2Click(); });
    conv->addSeparator();
    add(conv, "ConvToTab2", QStringLiteral("空白をTabに変換"), QKeySequence(), [this] { ConvToTab2Click(); });
    add(conv, "ConvToSpace2", QStringLiteral("Tabを空白に変換"), QKeySequence(),
        [this] { ConvToSpace2Click(); });
    SourceConv1 = sub(m, "SourceConv1", QStringLiteral("ソース変換"));
    add(m, "SelCount1", QStringLiteral("選択文字数をカウント"), QKeySequence(), [this] { SelCount1Click(); });
    m->addSeparator();
    add(m, "Comment1", QStringLiteral("コメント・ブロック"), QKeySequence(), [this] { Comment1Click(); });
    add(m, "UnComment1", QStringLiteral("非コメント・ブロック"), QKeySequence(),
        [this] { UnComment1Click(); });
    m->addSeparator();
    add(m, "EditProhibit1", QStringLiteral("編集禁止"), QKeySequence(), [this] {
        EditProhibit1Click();
    })->setCheckable(true);
    add(m, "ChangeViewMark1", QStringLiteral("スペース・タブを表示/非表示"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Space), [this] { ChangeViewMark1Click(); });
    add(m, "ChangeParenMark1", QStringLiteral("括弧の強調表示"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_BracketLeft), [this] { ChangeParenMark1Click(); })
        ->setCheckable(true);
    add(m, "Split1", QStringLiteral("２つに分割"), QKeySequence(Qt::CTRL | Qt::Key_F5), [this] {
        Split1Click();
    })->setCheckable(true);
    m->addSeparator();
    Macro1 = buildMacroMenu(this, m,
                            {[this] { BeginRec1Click(); }, [this] { Execute1Click(); },
                             [this] { SaveToFile1Click(); }, [this] { LoadFromFile1Click(); }});
    m->addSeparator();
    QAction* showPropertie = add(m, "ShowPropertie1", QStringLiteral("定義情報の表示..."),
                                 QKeySequence(Qt::ALT | Qt::Key_F1), [this] { ShowPropertie1Click(); });
    zelvar::shell::bindCommandTargets(showPropertie, zelvar::shell::propertyDialogClasses());
    add(m, "Option1", QStringLiteral("オプション..."), QKeySequence(Qt::ALT | Qt::Key_F7),
        [this] { Option1Click(); });
    connect(EditorPopup, &QMenu::aboutToShow, this, &TfrmCreateProc::EditorPopupPopup);
}

void TfrmCreateProc::buildEditorButtons()
{
    auto* bar = static_cast<QHBoxLayout*>(pnlButtons->layout());
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(pnlButtons);
        b->setObjectName(QLatin1String(info.name));
        b->setText(QString::fromUtf8(info.text));
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setCheckable(info.checkable);
        b->setAutoRaise(true);
        bar->addWidget(b);
        if (info.handler) connect(b, &QToolButton::clicked, this, [this, h = info.handler] { (this->*h)(); });
    }
    bar->addStretch(1);
    const auto button = [this](const char* name) {
        return pnlButtons->findChild<QToolButton*>(QLatin1String(name));
    };
    connect(button("btnFind"), &QToolButton::clicked, this, [this] { Find1Click(0); });
    connect(button("btnReplace"), &QToolButton::clicked, this, [this] { Find1Click(1); });
    connect(button("btnFindNext"), &QToolButton::clicked, this, [this] { FindAgain(true); });
    connect(button("btnFindPrior"), &QToolButton::clicked, this, [this] { FindAgain(false); });

    // Status panels 2 to 7: line and column, modified, insert mode, CAPS, NUM and one
    // left free.
    const int widths[] = {100, 58, 36, 43, 36, 20};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 2));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(widths[i]);
        StatusBar->addPermanentWidget(label);
    }
}

void TfrmCreateProc::attachPane(TEditorEx* pane)
{
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint& at) {
        // The commands act on the pane that has the focus: the one clicked.
        pane->setFocus(Qt::PopupFocusReason);
        EditorPopup->popup(pane->viewport()->mapToGlobal(at));
    });
    connect(pane, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this, pane](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(pane);
        UpdateCommandStates();
    });
    connect(pane, &QsciScintilla::textChanged, this, [this] { SQLTextChange(); });
    connect(pane, &QsciScintilla::selectionChanged, this, [this] { UpdateCommandStates(); });
    connect(pane, &QsciScintilla::cursorPositionChanged, this, [this] { UpdateCommandStates(); });
}

TEditorEx* TfrmCreateProc::paneOf(QObject* watched) const
{
    for (TEditorEx* pane : {SQLText, FSecondPane.data()})
        if (pane && (watched == pane || watched == pane->viewport())) return pane;
    return nullptr;
}

// --- panes ------------------------------------------------------------------------------------

TEditorEx* TfrmCreateProc::ActiveEditor() const
{
    if (FSecondPane && FSecondPane->hasFocus()) return FSecondPane;
    return SQLText;
}

TEditorEx* TfrmCreateProc::SecondEditor() const
{
    if (!FSecondPane) return SQLText;
    return ActiveEditor() == SQLText ? FSecondPane.data() : SQLText;
}

void TfrmCreateProc::Split1Click()
{
    if (IsSplit())
        UnsplitPanes();
    else
        SplitPanes();
    UpdateCommandStates();
}

void TfrmCreateProc::SplitPanes()
{
    if (IsSplit()) return;
    auto* layout = pnlEditor->layout();
    const int half = pnlEditor->height() / 2;
    FPaneSplitter = new QSplitter(Qt::Vertical, pnlEditor);
    FPaneSplitter->setObjectName(QStringLiteral("PaneSplitter"));
    FPaneSplitter->setHandleWidth(3);
    FPaneSplitter->setChildrenCollapsible(false);
    layout->removeWidget(SQLText);
    FPaneSplitter->addWidget(SQLText);
    auto* second = new TEditorEx(FPaneSplitter);
    FSecondPane = second;
    second->setObjectName(QStringLiteral("SQLText2"));
    second->setProperty("Tag", 2);
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(second);
    second->setExMarks(SQLText->ExMarks());
    second->setDocument(SQLText->document());
    second->setReadOnly(SQLText->isReadOnly());
    second->setFindString(SQLText->FindString());
    // the lower pane scrolls up and down only
    second->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, static_cast<unsigned long>(false));
    FPaneSplitter->addWidget(second);
    FPaneSplitter->setSizes({half, pnlEditor->height() - half});
    layout->addWidget(FPaneSplitter);
    attachPane(second);
    second->show();
}

void TfrmCreateProc::UnsplitPanes()
{
    if (!IsSplit()) return;
    TEditorEx* active = ActiveEditor();
    int row = 0, column = 0;
    active->getCursorPosition(&row, &column);
    const bool readOnly = active->isReadOnly();
    SQLText->setParent(pnlEditor);
    pnlEditor->layout()->addWidget(SQLText);
    // The lower pane loses focus while it goes: its events must not reach the filter then.
    TEditorEx* second = FSecondPane.data();
    FSecondPane = nullptr;
    second->removeEventFilter(this);
    second->viewport()->removeEventFilter(this);
    delete second;
    delete FPaneSplitter.data();
    SQLText->show();
    SQLText->setFocus();
    SQLText->setCursorPosition(row, column);
    SQLText->setReadOnly(readOnly);
}

void TfrmCreateProc::SQLTextEnter(TEditorEx* pane)
{
    // Split: the pane entered takes the other's insert or overwrite mode.
    if (IsSplit()) pane->setOverwriteMode((pane == SQLText ? FSecondPane.data() : SQLText)->overwriteMode());
    UpdateCommandStates();
}

void TfrmCreateProc::SQLTextChange()
{
    if (FLoading) return;
    FCompiled = false;
    if (SQLText->length() == 0) {
        clearAllMarks();
        pnlErrors->setVisible(false);
    }
    UpdateCommandStates();
}

// --- clipboard and undo -----------------------------------------------------------------------

void TfrmCreateProc::Undo1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    FCompiled = false;
    e->undo();
    UpdateCommandStates();
}

void TfrmCreateProc::Redo1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    FCompiled = false;
    e->redo();
    UpdateCommandStates();
}

void TfrmCreateProc::Cut1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || ReadOnlyLogon) return;
    FCompiled = false;
    e->cut();
    UpdateCommandStates();
}

void TfrmCreateProc::Copy1Click()
{
    ActiveEditor()->copy();
    UpdateCommandStates();
}

void TfrmCreateProc::Paste1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || ReadOnlyLogon || QApplication::clipboard()->text().isEmpty()) return;
    FCompiled = false;
    // pasting over the whole text starts anew: the old errors no longer apply
    if (e->hasSelectedText() && e->selectedText() == e->text()) pnlErrors->setVisible(false);
    e->beginUndoAction();
    e->paste();
    e->endUndoAction();
    UpdateCommandStates();
}

void TfrmCreateProc::SelectAll1Click()
{
    ActiveEditor()->selectAll();
    UpdateCommandStates();
}

// --- find and jumps ---------------------------------------------------------------------------

void TfrmCreateProc::Find1Click(int tag)
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0) return;
    if (tag == 1 && (e->isReadOnly() || ReadOnlyLogon)) return;
    FHasFindStart = true;
    e->getCursorPosition(&FFindStartRow, &FFindStartCol);
    int replaced = 0;
    if (!FindOrReplaceAsked(e, IsSplit() ? SecondEditor() : nullptr, tag, FFindText, FReplaceText, FFindOptions,
                            replaced, this))
        return;
    if (replaced > 0) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::FindAgain(bool forward)
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0 || FFindText.isEmpty()) return;
    if (forward)
        FFindOptions |= soptForward;
    else
        FFindOptions &= ~unsigned(soptForward);
    FindInEditor(e, FFindText, FFindOptions);
    UpdateCommandStates();
}

void TfrmCreateProc::SavePoint1Click()
{
    if (!FHasFindStart) return;
    TEditorEx* e = ActiveEditor();
    e->setCursorPosition(FFindStartRow, FFindStartCol);
    const int visible = int(e->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    e->setFirstVisibleLine(std::max(0, FFindStartRow - (visible + 1) / 2));
}

void TfrmCreateProc::JumpHome1Click()
{
    TEditorEx* e = ActiveEditor();
    e->setCursorPosition(0, 0);
    e->ensureCursorVisible();
}

void TfrmCreateProc::JumpEnd1Click()
{
    TEditorEx* e = ActiveEditor();
    const int last = std::max(0, e->lines() - 1);
    e->setCursorPosition(last, e->text(last).length());
    e->ensureCursorVisible();
}

void TfrmCreateProc::JumpRow1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0 || e->hasSelectedText()) return;
    if (JumpToRowAsked(e, this)) UpdateCommandStates();
}

// --- bookmarks --------------------------------------------------------------------------------

void TfrmCreateProc::SetMark(int n)
{
    if (n < 0 || n > 9) return;
    FMarks[n] = zelvar::components::ToggleBookmarkAtCaret(ActiveEditor(), n);
    SQLText->viewport()->update();
    if (FSecondPane) FSecondPane->viewport()->update();
}

void TfrmCreateProc::JumpMark(int n)
{
    zelvar::components::JumpToBookmark(ActiveEditor(), n);
    UpdateCommandStates();
}

bool TfrmCreateProc::IsRowMark(unsigned rowMarks) const
{
    return rowMarks & 0x3FFu;
}

void TfrmCreateProc::Next1Click()
{
    zelvar::components::JumpToNextBookmark(ActiveEditor());
    UpdateCommandStates();
}

void TfrmCreateProc::Prior1Click()
{
    zelvar::components::JumpToPriorBookmark(ActiveEditor());
    UpdateCommandStates();
}

void TfrmCreateProc::clearAllMarks()
{
    for (bool& m : FMarks)
        m = false;
    zelvar::components::ClearBookmarks(SQLText);
    if (FSecondPane) FSecondPane->viewport()->update();
}

void TfrmCreateProc::ClearMarks1Click()
{
    clearAllMarks();
    UpdateCommandStates();
}

int TfrmCreateProc::GetMarkCount() const
{
    int count = 0;
    for (bool m : FMarks)
        count += m ? 1 : 0;
    return count;
}

void TfrmCreateProc::SetRowMarks1Click()
{
    for (int n = 0; n < 10; ++n) {
        if (auto* a = EditorPopup->findChild<QAction*>(QStringLiteral("SetMarks%1").arg(n)))
            a->setChecked(FMarks[n]);
        if (auto* a = EditorPopup->findChild<QAction*>(QStringLiteral("JumpMarks%1").arg(n)))
            a->setEnabled(FMarks[n]);
    }
    const bool any = GetMarkCount() > 0;
    for (const char* name : {"Next1", "Prior1"})
        if (auto* a = EditorPopup->findChild<QAction*>(QLatin1String(name))) a->setEnabled(any);
}

// --- conversions ------------------------------------------------------------------------------

void TfrmCreateProc::convertSelection(const std::function<QString(const QString&)>& convert)
{
    if (ConvertSelection(ActiveEditor(), convert)) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::btnUpperCaseClick()
{
    convertSelection(upperCaseText);
}

void TfrmCreateProc::btnLowerCaseClick()
{
    convertSelection(lowerCaseText);
}

void TfrmCreateProc::btnChangeCaseClick()
{
    convertSelection(toggleCaseText);
}

void TfrmCreateProc::btnInitCapClick()
{
    convertSelection(initCapText);
}

void TfrmCreateProc::ConvCharKind1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || ReadOnlyLogon || !e->hasSelectedText()) return;
    if (ConvCharKindOfSelection(this, e)) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::SQLConvert1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || !e->hasSelectedText()) return;
    const QString variable = askVariableName(this);
    if (!variable.isEmpty() && convertSelectionVariable(e, variable, true)) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::SQLConvert2Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || !e->hasSelectedText()) return;
    const QString variable = askVariableName(this);
    if (!variable.isEmpty() && convertSelectionVariable(e, variable, false)) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::ConvToTab2Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    const QString text = SpacesToTab(e->text(), e->tabWidth());
    if (text != e->text()) e->setText(text);
    UpdateCommandStates();
}

void TfrmCreateProc::ConvToSpace2Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    const QString text = TabToSpaces(e->text(), e->tabWidth());
    if (text != e->text()) e->setText(text);
    UpdateCommandStates();
}

void TfrmCreateProc::SelCount1Click()
{
    ShowSelectionLength(ActiveEditor()->selectedText());
}

void TfrmCreateProc::BuildSourceConvMenu()
{
    zelvar::components::BuildSourceConvMenu(SourceConv1, [this] { return ActiveEditor()->selectedText(); });
}

// --- lines ------------------------------------------------------------------------------------

void TfrmCreateProc::Comment1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    FCompiled = false;
    e->CommentOutLines();
    UpdateCommandStates();
}

void TfrmCreateProc::UnComment1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly()) return;
    FCompiled = false;
    e->UncommentLines();
    UpdateCommandStates();
}

void TfrmCreateProc::TabIndent1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || !e->hasSelectedText()) return;
    FCompiled = false;
    e->IndentSelection();
    UpdateCommandStates();
}

void TfrmCreateProc::TabUnIndent1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->isReadOnly() || !e->hasSelectedText()) return;
    FCompiled = false;
    e->UnindentSelection();
    UpdateCommandStates();
}

// --- display ----------------------------------------------------------------------------------

void TfrmCreateProc::EditProhibit1Click()
{
    if (ReadOnlyLogon) return;
    TEditorEx* e = ActiveEditor();
    e->setReadOnly(!e->isReadOnly());
    UpdateCommandStates();
}

void TfrmCreateProc::ChangeViewMark1Click()
{
    const TEditorExMarks marks = zelvar::components::ToggleSpaceMarks(ActiveEditor());
    if (IsSplit()) {
        SecondEditor()->setExMarks(marks);
        SecondEditor()->viewport()->update();
    }
    UpdateCommandStates();
}

void TfrmCreateProc::ChangeParenMark1Click()
{
    const TEditorExMarks marks = zelvar::components::ToggleParenMark(ActiveEditor());
    if (IsSplit()) {
        SecondEditor()->setExMarks(marks);
        SecondEditor()->viewport()->update();
    }
    UpdateCommandStates();
}

// --- key macros -------------------------------------------------------------------------------

void TfrmCreateProc::BeginRec1Click()
{
    if (IsSplit() || ReadOnlyLogon) return;
    if (SQLText->MacroRecording()) {
        SQLText->StopMacro();
        setStatus(-1, QString());
        zelvar::platform::setScreenCursor(zelvar::platform::crDefault);
    } else {
        SQLText->StartMacro();
        setStatus(5, QStringLiteral("マクロ記録中！"));
        zelvar::platform::setScreenCursor(zelvar::shell::crMacroRec);
    }
    UpdateCommandStates();
}

void TfrmCreateProc::Execute1Click()
{
    if (IsSplit() || SQLText->isReadOnly()) return;
    const QString before = SQLText->text();
    playEditorMacro(SQLText);
    if (SQLText->text() != before) FCompiled = false;
    UpdateCommandStates();
}

void TfrmCreateProc::SaveToFile1Click()
{
    if (SQLText->MacroRecording() || SQLText->MacroText().isEmpty()) return;
    saveEditorMacro(this, SQLText);
    UpdateCommandStates();
}

void TfrmCreateProc::LoadFromFile1Click()
{
    if (SQLText->MacroRecording()) return;
    loadEditorMacro(this, SQLText);
    UpdateCommandStates();
}

// --- other windows ----------------------------------------------------------------------------

void TfrmCreateProc::ShowPropertie1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0 || !frmMain) return;
    const QString name = e->hasSelectedText() ? e->selectedText() : frmMain->GetWordAtCaret(e);
    frmMain->ShowPropertiesByName(name);
}

void TfrmCreateProc::Option1Click()
{
    if (frmMain && frmMain->ShowOptionsDialog(4) == 1) ApplyEditorSettings();
    UpdateCommandStates();
}

// --- pop-up and states ------------------------------------------------------------------------

void TfrmCreateProc::EditorPopupPopup()
{
    TEditorEx* e = ActiveEditor();
    const bool text = e->length() > 0;
    const bool sel = e->hasSelectedText();
    auto* prohibitButton = pnlButtons->findChild<QToolButton*>(QStringLiteral("btnEditProhibit"));
    const bool prohibited = prohibitButton->isChecked() || e->isReadOnly();
    const auto item = [this](const char* name) {
        return EditorPopup->findChild<QAction*>(QLatin1String(name));
    };
    const auto show = [&](const char* name, bool visible) {
        if (QAction* a = item(name)) a->setVisible(visible);
    };
    show("Undo1", e->isUndoAvailable() && !prohibited);
    show("Redo1", e->isRedoAvailable() && !prohibited);
    show("Cut1", sel && !prohibited);
    show("Copy1", sel);
    item("Paste1")->setEnabled(!QApplication::clipboard()->text().isEmpty() && !prohibited && !ReadOnlyLogon);
    show("SelectAll1", !text || e->selectedText().length() < e->text().length());
    show("Find1", text);
    show("FindNext1", text && !FFindText.isEmpty());
    show("FindPrior1", text && !FFindText.isEmpty());
    show("Replace1", text && !prohibited && !ReadOnlyLogon);
    show("SavePoint1", FHasFindStart);
    for (const char* name : {"SetRowMarks1", "JumpRowMarks1", "JumpHome1", "JumpEnd1", "JumpRow1"})
        show(name, text && !sel);
    show("ClearMarks1", GetMarkCount() > 0);
    for (const char* name : {"ConvCharKind1", "StrConv1"})
        show(name, sel && !prohibited && !ReadOnlyLogon);
    for (const char* name : {"SelCount1", "TabIndent1", "TabUnIndent1", "UpperCase1", "LowerCase1",
                             "ChangeCase1", "InitCap1", "ConvToTab2", "ConvToSpace2"})
        show(name, sel && !prohibited);
    for (const char* name : {"Comment1", "UnComment1"})
        show(name, !prohibited && !ReadOnlyLogon);
    QAction* prohibit = item("EditProhibit1");
    prohibit->setEnabled(!ReadOnlyLogon);
    prohibit->setChecked(e->isReadOnly());
    item("ChangeParenMark1")->setChecked(e->ExMarks().Mark(TEditorExMarks::ParenMark).Visible);
    item("Split1")->setChecked(IsSplit());
    Macro1->menuAction()->setVisible(!sel && !IsSplit() && !ReadOnlyLogon);
    updateMacroMenu(Macro1, SQLText->MacroRecording(), !SQLText->MacroText().isEmpty());
    show("ShowPropertie1", text);
    SetRowMarks1Click();
}

void TfrmCreateProc::UpdateCommandStates()
{
    const bool hasText = SQLText->length() > 0;
    btnCompile->setEnabled(hasText && !FCompiled && !InpObjectName->text().isEmpty());
    // Run and grant open their windows: enabled only while those are registered.
    const bool runnable = !ReadOnlyLogon && hasText && FCompiled && FObjectType != 10 && FObjectType != 11;
    zelvar::shell::setCommandEnabled(btnGo, runnable);
    zelvar::shell::setCommandEnabled(btnGrant, runnable);

    TEditorEx* e = ActiveEditor();
    const bool text = e->length() > 0;
    const bool sel = e->hasSelectedText();
    const bool focus = e->hasFocus();
    const bool ro = e->isReadOnly();
    const bool findText = !FFindText.isEmpty();
    const auto enable = [this](const char* name, bool on) {
        if (auto* b = pnlButtons->findChild<QToolButton*>(QLatin1String(name))) b->setEnabled(on);
    };
    const auto down = [this](const char* name, bool on) {
        if (auto* b = pnlButtons->findChild<QToolButton*>(QLatin1String(name))) {
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
    };
    enable("btnUndo", focus && !ro && e->isUndoAvailable());
    enable("btnRedo", focus && !ro && e->isRedoAvailable());
    enable("btnCut", sel && focus && !ro && !ReadOnlyLogon);
    enable("btnCopy", sel && focus);
    enable("btnPaste", focus && !QApplication::clipboard()->text().isEmpty() && !ro && !ReadOnlyLogon);
    for (const char* name : {"btnComment", "btnUnComment"})
        enable(name, focus && !ro);
    for (const char* name : {"btnTabIndent", "btnTabUnIndent"})
        enable(name, sel && focus && !ro);
    enable("btnFind", text && focus);
    enable("btnFindNext", text && focus && findText);
    enable("btnFindPrior", text && focus && findText);
    enable("btnReplace", text && focus && !ro);
    for (const char* name : {"btnJumpHome", "btnJumpEnd", "btnJumpRow"})
        enable(name, text && !sel);
    for (const char* name : {"btnUpperCase", "btnLowerCase", "btnChangeCase", "btnInitCap"})
        enable(name, focus && !ro && sel);
    enable("btnEditProhibit", focus && !ReadOnlyLogon);
    down("btnEditProhibit", ro);
    for (const char* name : {"btnChangeViewMark", "btnChangeParenMark", "btnSplit"})
        enable(name, focus);
    down("btnChangeParenMark", e->ExMarks().Mark(TEditorExMarks::ParenMark).Visible);
    down("btnSplit", IsSplit());

    // the editor's status panels
    int row = 0, col = 0;
    e->getCursorPosition(&row, &col);
    const zelvar::platform::LockKeyState locks = zelvar::platform::lockKeyState();
    const QStringList panels =
        EditorStatusPanelTexts(row, col, e->overwriteMode(), e->isModified(), text, locks.caps, locks.num);
    for (int i = 2; i < panels.size() && i <= 7; ++i)
        if (auto* label = StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i)))
            if (label->text() != panels[i]) label->setText(panels[i]);
}

// --- keys -------------------------------------------------------------------------------------

bool TfrmCreateProc::EditorCommandKey(TEditorEx* pane, QKeyEvent* key, bool run)
{
    const auto m = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = m == Qt::ControlModifier;
    const bool ctrlShift = m == (Qt::ControlModifier | Qt::ShiftModifier);
    const int k = key->key();
    std::function<void()> command;
    if ((ctrl || ctrlShift) && (key->modifiers() & Qt::KeypadModifier) && k >= Qt::Key_0 && k <= Qt::Key_9) {
        // Ctrl and the numeric pad: the bookmark of the digit
        command = [this, k] { SetMark(k - Qt::Key_0); };
    } else if ((ctrl || ctrlShift) && k == Qt::Key_L) {
        // the key handler's own: an empty line at the caret row, or the caret row deleted
        command = [this, pane, ctrlShift] {
            if (pane->isReadOnly()) return;
            int row = 0, column = 0;
            pane->getCursorPosition(&row, &column);
            if (ctrlShift) {
                pane->insertAt(pane->LineBreak(), row, 0);
            } else {
                pane->setCursorPosition(row, 0);
                pane->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
            }
        };
    } else if (k == Qt::Key_Insert && (m == Qt::NoModifier || ctrl)) {
        command = [this, pane, ctrl] {
            if (ctrl) {
                Copy1Click();
                return;
            }
            const bool overwrite = !pane->overwriteMode();
            pane->setOverwriteMode(overwrite);
            if (IsSplit()) (pane == SQLText ? FSecondPane.data() : SQLText)->setOverwriteMode(overwrite);
            UpdateCommandStates();
        };
    } else if ((ctrl || ctrlShift) && digitOf(key) >= 0) {
        const int n = digitOf(key);
        if (ctrlShift)
            command = [this, n] { SetMark(n); };
        else
            command = [this, n] { JumpMark(n); };
    } else if (ctrl) {
        switch (k) {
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
        case Qt::Key_F:
            command = [this] { Find1Click(0); };
            break;
        case Qt::Key_R:
            command = [this] { Find1Click(1); };
            break;
        case Qt::Key_N:
            command = [this] { Next1Click(); };
            break;
        case Qt::Key_P:
            command = [this] { Prior1Click(); };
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
        case Qt::Key_U:
            command = [this] { btnUpperCaseClick(); };
            break;
        case Qt::Key_I:
            command = [this] { btnInitCapClick(); };
            break;
        case Qt::Key_F5:
            command = [this] { Split1Click(); };
            break;
        default:
            break;
        }
    } else if (ctrlShift) {
        switch (k) {
        case Qt::Key_Space:
            command = [this] { ChangeViewMark1Click(); };
            break;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            command = [this] { ChangeParenMark1Click(); };
            break;
        default:
            break;
        }
    } else if (k == Qt::Key_F3 && (m == Qt::NoModifier || m == Qt::ShiftModifier)) {
        const bool forward = m == Qt::NoModifier;
        command = [this, forward] { FindAgain(forward); };
    } else if (m == Qt::ShiftModifier && (k == Qt::Key_F1 || k == Qt::Key_F2)) {
        if (k == Qt::Key_F1)
            command = [this] { BeginRec1Click(); };
        else
            command = [this] { Execute1Click(); };
    } else if (m == Qt::AltModifier && (k == Qt::Key_F1 || k == Qt::Key_F7)) {
        if (k == Qt::Key_F1)
            command = [this] { ShowPropertie1Click(); };
        else
            command = [this] { Option1Click(); };
    }
    if (!command) return false;
    if (run) command();
    return true;
}

bool TfrmCreateProc::SQLTextKeyDown(TEditorEx* pane, QKeyEvent* key)
{
    // A read-only pane types nothing: a beep for the keys that would.
    if (pane->isReadOnly() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !key->text().isEmpty())
        QApplication::beep();
    return EditorCommandKey(pane, key, true);
}

bool TfrmCreateProc::eventFilter(QObject* watched, QEvent* event)
{
    if (TEditorEx* pane = paneOf(watched)) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The window's keys win over the editor's own key bindings and over shortcuts.
            if (watched == pane && EditorCommandKey(pane, static_cast<QKeyEvent*>(event), false)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (watched == pane && SQLTextKeyDown(pane, static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::FocusIn:
            if (watched == pane) SQLTextEnter(pane);
            break;
        case QEvent::FocusOut:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            UpdateCommandStates();
            break;
        default:
            break;
        }
    }
    return TfrmSubClassMDIForm::eventFilter(watched, event);
}
