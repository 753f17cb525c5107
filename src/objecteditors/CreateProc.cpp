#include "CreateProc.h"

#include "ProcSource.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/SourceDdl.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

bool isMode(const QString& mode, const char* letter)
{
    return mode == QLatin1String(letter);
}

QIcon eventIcon(int image)
{
    QStyle* style = QApplication::style();
    switch (image) {
    case 0:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case 2:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 5:
        return style->standardIcon(QStyle::SP_MediaPlay);
    default:
        return QIcon();
    }
}

} // namespace

TfrmCreateProc::TfrmCreateProc(QWidget* owner, const QString& objectOwner, const QString& objectName,
                               int objectType, const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, objectType, mode)
{
    setObjectName(QStringLiteral("frmCreateProc"));
    auto* top = static_cast<QHBoxLayout*>(pnlEditorButton->layout());
    btnCompile = new QPushButton(QStringLiteral("作成(&C)"), pnlEditorButton);
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnGo = new QPushButton(QStringLiteral("実行(&G)"), pnlEditorButton);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnGrant = new QPushButton(QStringLiteral("権限(&P)..."), pnlEditorButton);
    btnGrant->setObjectName(QStringLiteral("btnGrant"));
    btnShowEditorButton = new QToolButton(pnlEditorButton);
    btnShowEditorButton->setObjectName(QStringLiteral("btnShowEditorButton"));
    btnShowEditorButton->setCheckable(true);
    btnShowEditorButton->setText(QStringLiteral("拡張"));
    // after the close button, before the owner and name boxes
    top->insertWidget(1, btnCompile);
    top->insertWidget(2, btnGo);
    top->insertWidget(3, btnGrant);
    top->insertWidget(top->count() - 1, btnShowEditorButton);

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlButtons = new QWidget(ClientPanel);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setVisible(false);
    auto* extended = new QHBoxLayout(pnlButtons);
    extended->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(pnlButtons);

    VSplit = new QSplitter(Qt::Vertical, ClientPanel);
    VSplit->setObjectName(QStringLiteral("VSplit"));
    pnlEditor = new QWidget(VSplit);
    pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    auto* editorLayout = new QVBoxLayout(pnlEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    SQLText = new TEditorEx(pnlEditor);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    editorLayout->addWidget(SQLText);
    pnlErrors = new QWidget(VSplit);
    pnlErrors->setObjectName(QStringLiteral("pnlErrors"));
    pnlErrors->setMinimumHeight(120);
    auto* errorLayout = new QVBoxLayout(pnlErrors);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    lvErrors = new QTreeWidget(pnlErrors);
    lvErrors->setObjectName(QStringLiteral("lvErrors"));
    lvErrors->setRootIsDecorated(false);
    lvErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvErrors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvErrors->setHeaderLabels(
        {QString(), QStringLiteral("行"), QStringLiteral("位置"), QStringLiteral("エラー内容")});
    lvErrors->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvErrors->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lvErrors->setColumnWidth(0, 24);
    lvErrors->setColumnWidth(1, 50);
    lvErrors->setColumnWidth(2, 50);
    lvErrors->header()->setStretchLastSection(true);
    errorLayout->addWidget(lvErrors);
    VSplit->setCollapsible(0, false);
    VSplit->setCollapsible(1, false);
    VSplit->setStretchFactor(0, 3);
    VSplit->setStretchFactor(1, 1);
    pnlErrors->setVisible(false);
    layout->addWidget(VSplit, 1);

    StatusBar = new QStatusBar(ClientPanel);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    Status = new QLabel(StatusBar);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFixedWidth(20);
    lblStatusText = new QLabel(StatusBar);
    lblStatusText->setObjectName(QStringLiteral("lblStatusText"));
    StatusBar->addWidget(Status);
    StatusBar->addWidget(lblStatusText, 1);
    layout->addWidget(StatusBar);

    buildEditorPopup();
    SQLText->installEventFilter(this);

    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnGo, &QPushButton::clicked, this, &TfrmCreateProc::btnGoClick);
    connect(btnGrant, &QPushButton::clicked, this, &TfrmCreateProc::btnGrantClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmCreateProc::btnHelpClick);
    connect(btnShowEditorButton, &QToolButton::clicked, this, &TfrmCreateProc::btnShowEditorButtonClick);
    connect(InpOwnerName, &QLineEdit::editingFinished, this, &TfrmCreateProc::InpOwnerNameExit);
    connect(InpObjectName, &QLineEdit::editingFinished, this, &TfrmCreateProc::InpOwnerNameExit);
    connect(InpObjectName, &QLineEdit::textChanged, this, [this] { UpdateCommandStates(); });
    connect(lvErrors, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { lvErrorsDblClick(item); });
    connect(SQLText, &QsciScintilla::textChanged, this, [this] {
        if (FLoading) return;
        FCompiled = false;
        if (SQLText->text().isEmpty()) {
            for (int n = 0; n < 10; ++n) {
                FMarks[n] = false;
                for (int row = 0; row < SQLText->lines(); ++row)
                    SQLText->DeleteRowMark(row, n);
            }
            pnlErrors->setVisible(false);
        }
        UpdateCommandStates();
    });
    connect(SQLText, &QsciScintilla::selectionChanged, this, [this] { UpdateCommandStates(); });

    // FormCreate
    setWindowIcon(QIcon());
    LoadButtonSettings();
    ApplyEditorSettings();
    btnShowEditorButton->setChecked(OptShowEditorButton);
    TfrmSubClassMDIForm::FormCreate();
}

TfrmCreateProc::~TfrmCreateProc() = default;

void TfrmCreateProc::buildEditorPopup()
{
    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    auto add = [this](const char* name, const QString& caption, const QKeySequence& key, auto handler) {
        auto* action = EditorPopup->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto dirty = [this](auto f) {
        return [this, f] {
            FCompiled = false;
            f(ActiveEditor());
            UpdateCommandStates();
        };
    };
    add("Undo1", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        dirty([](TEditorEx* e) { e->undo(); }));
    add("Redo1", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        dirty([](TEditorEx* e) { e->redo(); }));
    EditorPopup->addSeparator();
    add("Cut1", QStringLiteral("切り取り(&T)"), QKeySequence(), dirty([](TEditorEx* e) { e->cut(); }));
    add("Copy1", QStringLiteral("コピー(&C)"), QKeySequence(), [this] { ActiveEditor()->copy(); });
    add("Paste1", QStringLiteral("貼り付け(&P)"), QKeySequence(), dirty([this](TEditorEx* e) {
            int fromLine, fromIndex, toLine, toIndex;
            e->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
            if (e->hasSelectedText() && e->selectedText() == e->text()) pnlErrors->setVisible(false);
            e->beginUndoAction();
            e->paste();
            e->endUndoAction();
        }));
    add("SelectAll1", QStringLiteral("すべて選択(&A)"), QKeySequence(),
        [this] { ActiveEditor()->selectAll(); });
    EditorPopup->addSeparator();
    add("Find1", QStringLiteral("検索..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find1Click(0); });
    add("FindNext1", QStringLiteral("次を検索"), QKeySequence(Qt::Key_F3), [this] { FindAgain(true); });
    add("FindPrior1", QStringLiteral("前を検索"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        [this] { FindAgain(false); });
    add("Replace1", QStringLiteral("置換..."), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Find1Click(1); });
    EditorPopup->addSeparator();
    auto convert = [this](unsigned flags) {
        return [this, flags] {
            TEditorEx* e = ActiveEditor();
            if (!e->hasSelectedText() || e->isReadOnly()) return;
            const QString text = e->selectedText();
            const QString converted = MapCharacters(text, flags);
            if (converted != text) {
                FCompiled = false;
                e->ReplaceSelectionAndSelect(converted);
            }
            UpdateCommandStates();
        };
    };
    add("UpperCase1", QStringLiteral("大文字に変換(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U),
        convert(LCMAP_UPPERCASE));
    // Ctrl+L belongs to the editor's key handler (deleting the caret row); the menu
    // item keeps lower case without the shortcut.
    add("LowerCase1", QStringLiteral("小文字に変換(&L)"), QKeySequence(), convert(LCMAP_LOWERCASE));
    EditorPopup->addSeparator();
    add("Comment1", QStringLiteral("コメント化(&M)"), QKeySequence(),
        dirty([](TEditorEx* e) { e->CommentOutLines(); }));
    add("UnComment1", QStringLiteral("コメント解除(&N)"), QKeySequence(),
        dirty([](TEditorEx* e) { e->UncommentLines(); }));
    EditorPopup->addSeparator();
    add("JumpHome1", QStringLiteral("先頭行へ移動(&H)"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] {
        ActiveEditor()->setCursorPosition(0, 0);
        ActiveEditor()->ensureCursorVisible();
    });
    add("JumpEnd1", QStringLiteral("最終行へ移動(&E)"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        TEditorEx* e = ActiveEditor();
        const int last = qMax(0, e->lines() - 1);
        e->setCursorPosition(last, e->text(last).length());
        e->ensureCursorVisible();
    });
    add("JumpRow1", QStringLiteral("指定行..."), QKeySequence(Qt::CTRL | Qt::Key_J),
        [this] { JumpRow1Click(); });
    add("ClearMarks1", QStringLiteral("しおりをすべて解除"), QKeySequence(), [this] {
        for (int n = 0; n < 10; ++n) {
            FMarks[n] = false;
            for (int row = 0; row < SQLText->lines(); ++row)
                SQLText->DeleteRowMark(row, n);
        }
        SQLText->viewport()->update();
    });
    // The extended tool bar: buttons that share the menu items' handlers.
    auto* extended = static_cast<QHBoxLayout*>(pnlButtons->layout());
    const std::pair<const char*, const char*> buttons[] = {
        {"btnUndo", "Undo1"},           {"btnRedo", "Redo1"},         {"btnCut", "Cut1"},
        {"btnCopy", "Copy1"},           {"btnPaste", "Paste1"},       {"btnUpperCase", "UpperCase1"},
        {"btnLowerCase", "LowerCase1"}, {"btnComment", "Comment1"},   {"btnUnComment", "UnComment1"},
        {"btnJumpHome", "JumpHome1"},   {"btnJumpEnd", "JumpEnd1"},   {"btnJumpRow", "JumpRow1"},
        {"btnFind", "Find1"},           {"btnFindNext", "FindNext1"}, {"btnFindPrior", "FindPrior1"},
        {"btnReplace", "Replace1"},
    };
    for (const auto& [button, item] : buttons) {
        auto* action = EditorPopup->findChild<QAction*>(QString::fromLatin1(item));
        if (!action) continue;
        auto* tool = new QToolButton(pnlButtons);
        tool->setObjectName(QString::fromLatin1(button));
        tool->setText(action->text().section(QLatin1Char('('), 0, 0));
        tool->setToolTip(tool->text());
        tool->setAutoRaise(true);
        connect(tool, &QToolButton::clicked, action, &QAction::trigger);
        extended->addWidget(tool);
    }
    extended->addStretch(1);
    connect(EditorPopup, &QMenu::aboutToShow, this, &TfrmCreateProc::EditorPopupPopup);
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SQLText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EditorPopup->popup(SQLText->mapToGlobal(at)); });
}

void TfrmCreateProc::Find1Click(int tag)
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0) return;
    if (tag == 1 && (e->isReadOnly() || ReadOnlyLogon)) return;
    FHasFindStart = true;
    e->getCursorPosition(&FFindStartRow, &FFindStartCol);
    QString text = e->hasSelectedText() ? e->selectedText() : QString();
    int tab = tag == 1 ? 1 : 0;
    if (!zelvar::components::ShowSearchReplaceDialog(tab, text, FFindOptions, FReplaceText, this)) return;
    if (text.isEmpty()) return;
    FFindText = text;
    e->setFindString(FFindText);
    if (tab == 0) {
        zelvar::components::FindInEditor(e, FFindText, FFindOptions);
    } else if (zelvar::components::ReplaceInEditor(e, FFindText, FReplaceText, FFindOptions) > 0) {
        FCompiled = false;
    }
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
    zelvar::components::FindInEditor(e, FFindText, FFindOptions);
}

void TfrmCreateProc::JumpRow1Click()
{
    TEditorEx* e = ActiveEditor();
    if (e->length() == 0 || e->hasSelectedText()) return;
    int row = 0, col = 0;
    e->getCursorPosition(&row, &col);
    TfrmJumpRow dialog(this, row + 1);
    if (zelvar::components::runModal(dialog) != mrOk) return;
    const int number = int(dialog.InpRowNo->Value());
    e->setCursorPosition(std::clamp(number - 1, 0, std::max(0, e->lines() - 1)), 0);
    const int visible = int(e->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    e->setFirstVisibleLine(std::max(0, number - (visible + 1) / 2));
}

void TfrmCreateProc::EditorPopupPopup()
{
    TEditorEx* e = ActiveEditor();
    const bool text = e->length() > 0;
    const bool selection = e->hasSelectedText();
    auto item = [this](const char* name) {
        return EditorPopup->findChild<QAction*>(QString::fromLatin1(name));
    };
    item("Find1")->setVisible(text);
    item("FindNext1")->setVisible(text && !FFindText.isEmpty());
    item("FindPrior1")->setVisible(text && !FFindText.isEmpty());
    item("Replace1")->setVisible(text && !e->isReadOnly() && !ReadOnlyLogon);
    item("JumpRow1")->setVisible(text && !selection);
}

TEditorEx* TfrmCreateProc::ActiveEditor() const
{
    return SQLText;
}

void TfrmCreateProc::ApplyEditorSettings()
{
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
}

void TfrmCreateProc::setStatus(int image, const QString& text)
{
    Status->setPixmap(image < 0 ? QPixmap() : eventIcon(image).pixmap(16, 16));
    lblStatusText->setText(text);
}

void TfrmCreateProc::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event); // the base show: edits and caption
    if (FShownOnce) return;
    FShownOnce = true;
    FormShow();
}

void TfrmCreateProc::FormShow()
{
    if (dmMain) {
        qyProc = dmMain->CreateQuery();
        // The source goes to the server unchanged: no macro or parameter substitution.
        qyProc->SetMacroChar(QLatin1Char(' '));
        qyProc->SetMacroCheck(false);
        qyProc->SetParamCheck(false);
    }
    setStatus(-1, QString());
    InitForMode();
    if (isMode(FMode, "E")) {
        if (FErrorList.isEmpty())
            setStatus(0, QStringLiteral("VALID"));
        else
            setStatus(2, QStringLiteral("INVALID"));
    }
    btnShowEditorButton->setChecked(OptShowEditorButton);
    pnlButtons->setVisible(OptShowEditorButton);
    btnShowEditorButton->setToolTip(
        QStringLiteral("拡張ツール・バーを%1")
            .arg(OptShowEditorButton ? QStringLiteral("非表示") : QStringLiteral("表示")));
    if (ReadOnlyLogon) SQLText->setReadOnly(true);
}

void TfrmCreateProc::InitForMode()
{
    if (isMode(FMode, "N")) {
        FOldOwner.clear();
        FOldName.clear();
        pnlErrors->setVisible(false);
        FCompiled = false;
        InpObjectName->setFocus();
    } else if (isMode(FMode, "C")) {
        FOldOwner = FOwnerName;
        FOldName = FObjectName;
        LoadSource();
        InpObjectName->setFocus();
        FCompiled = false;
    } else if (isMode(FMode, "E")) {
        FOldOwner = FOwnerName;
        FOldName = FObjectName;
        LoadSource();
        SQLText->setFocus();
        InpOwnerName->setEnabled(false);
        InpObjectName->setEnabled(false);
    }
    UpdateCommandStates();
}

void TfrmCreateProc::LoadSource()
{
    btnCompile->setEnabled(true);
    btnGo->setEnabled(true);
    FStatementList.clear();
    if (FObjectType == 12)
        GetTriggerDdl(FOwnerName, FObjectName, false, FStatementList);
    else
        GetSourceDdl(FOwnerName, FObjectName, FObjectType, FStatementList, false, false, true);
    // A source that cannot be read back (a trigger without access to the DBA views) leaves
    // the text that was just compiled rather than an empty editor.
    if (!FStatementList.isEmpty() || SQLText->text().isEmpty()) {
        FLoading = true;
        SQLText->setText(FStatementList.join(QStringLiteral("\r\n")));
        FLoading = false;
    }
    if (frmMain)
        frmMain->GotoEditorPosition(SQLText, 0, 0);
    else
        SQLText->setCursorPosition(0, 0);
    ReadCompileErrors();
}

bool TfrmCreateProc::ReadCompileErrors()
{
    QList<TErrorsInfo> errors;
    if (!GetCompileErrors(FOwnerName, FObjectName, FObjectType, errors)) return false;
    FErrorList = errors;
    if (FErrorList.isEmpty()) {
        pnlErrors->setVisible(false);
        lvErrors->clear();
        FCompiled = true;
        return true;
    }
    lvErrors->setUpdatesEnabled(false);
    lvErrors->clear();
    for (const TErrorsInfo& e : FErrorList) {
        auto* item = new QTreeWidgetItem(lvErrors);
        item->setIcon(0, eventIcon(2));
        item->setText(1, QString::number(e.Line));
        item->setText(2, QString::number(e.Position));
        item->setText(3, e.Text);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvErrors->setUpdatesEnabled(true);
    pnlErrors->setVisible(true);
    FCompiled = false;
    return true;
}

void TfrmCreateProc::MakeNewSource()
{
    if (!isMode(FMode, "N") || !SQLText->text().isEmpty()) return;
    const QString owner = InpOwnerName->text();
    const QString name = InpObjectName->text();
    if (owner.isEmpty() || name.isEmpty()) return;
    FOldOwner = owner;
    FOldName = name;
    SQLText->clear();
    SQLText->setText(zelvar::objecteditors::NewSourceText(FObjectType, owner, name));
    SQLText->setCursorPosition(0, 0);
}

void TfrmCreateProc::RenameInSource()
{
    const QString owner = InpOwnerName->text();
    const QString name = InpObjectName->text();
    if (SQLText->text().isEmpty() || owner.isEmpty() || name.isEmpty()) return;
    if (FOldOwner.isEmpty() && FOldName.isEmpty()) return;
    if (owner == FOldOwner && name == FOldName) return;
    const QString renamed =
        zelvar::objecteditors::RenameSource(SQLText->text(), FOldOwner, FOldName, owner, name);
    FOldOwner = owner;
    FOldName = name;
    SQLText->setText(renamed);
}

void TfrmCreateProc::InpOwnerNameExit()
{
    if (isMode(FMode, "E")) return;
    setWindowTitle(QStringLiteral("新規%1 - %2.%3")
                       .arg(ObjectTypeCaption(FObjectType), InpOwnerName->text(), InpObjectName->text()));
    MakeNewSource();
    RenameInSource();
    UpdateCommandStates();
}

bool TfrmCreateProc::btnCompileClick()
{
    const QString typeCaption = ObjectTypeCaption(FObjectType);
    if (InpObjectName->text().isEmpty()) {
        ShowMsg(QStringLiteral("%1名が指定されていません！").arg(typeCaption), 2);
        return false;
    }
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return false;
    }
    const QString typeName = ObjectTypeName(FObjectType);
    const QString tag = isMode(FMode, "E") ? QStringLiteral("CREATE OR REPLACE %1").arg(typeName)
                                           : QStringLiteral("CREATE %1").arg(typeName);
    if (!qyProc) return false;
    try {
        qyProc->Close();
        qyProc->SQL.SetText(ActiveEditor()->text());
        qyProc->ExecSQL();
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, tag, e.Message());
        ShowMsg(e.Message(), 1);
        return false;
    }
    const QString target = InpOwnerName->text() + QLatin1Char('.') + InpObjectName->text();
    setStatus(-1, QString());
    FOwnerName = InpOwnerName->text();
    FObjectName = InpObjectName->text();
    ReadCompileErrors();
    QString text;
    int kind;
    if (!FErrorList.isEmpty()) {
        FCompiled = false;
        text = QStringLiteral("コンパイルエラーが発生しました。");
        setStatus(2, text);
        kind = 2;
    } else {
        FCompiled = true;
        text = QStringLiteral("コンパイルは、正常に終了しました。");
        setStatus(0, text);
        ShowMsg(text, 0);
        kind = 0;
    }
    WriteEventLog(kind, tag, text + QStringLiteral(" (") + target + QLatin1Char(')'));
    if (!isMode(FMode, "E") && frmMain) frmMain->UnregisterTaskBarItem(this);
    FMode = QStringLiteral("E");
    if (OptAlwaysNewest) {
        if (QMdiSubWindow* browser = zelvar::shell::findChildWindow(QStringLiteral("TfrmObjectList")))
            zelvar::shell::callWindowOperation(QStringLiteral("TfrmObjectList"),
                                               QStringLiteral("RefreshList"), browser);
    }
    const QString statusText = lblStatusText->text();
    const QPixmap statusImage = Status->pixmap();
    InitForMode();
    Status->setPixmap(statusImage);
    lblStatusText->setText(statusText);
    return true;
}

void TfrmCreateProc::btnGoClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return;
    }
    if (frmMain) frmMain->OpenExecWindow(FOwnerName, FObjectName, FObjectType);
}

void TfrmCreateProc::btnGrantClick()
{
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.objectOwner = FOwnerName;
    args.objectName = FObjectName;
    args.typeCode = FObjectType;
    if (const zelvar::shell::WindowClass* cls =
            zelvar::shell::findWindowClass(QStringLiteral("TfrmGrantObject")))
        if (cls->showModal) cls->showModal(args);
}

void TfrmCreateProc::btnHelpClick()
{
    const int context = zelvar::objecteditors::SourceHelpContext(FObjectType);
    if (context == 0) return;
    if (frmMain) frmMain->ShowHelpTopic(this, 15, context);
}

void TfrmCreateProc::btnShowEditorButtonClick()
{
    const bool down = btnShowEditorButton->isChecked();
    pnlButtons->setVisible(down);
    btnShowEditorButton->setToolTip(
        QStringLiteral("拡張ツール・バーを%1").arg(down ? QStringLiteral("非表示") : QStringLiteral("表示")));
    OptShowEditorButton = down;
    SaveButtonSettings();
}

void TfrmCreateProc::lvErrorsDblClick(QTreeWidgetItem* item)
{
    if (!item) return;
    const int index = lvErrors->indexOfTopLevelItem(item);
    if (index < 0 || index >= FErrorList.size()) return;
    const TErrorsInfo& e = FErrorList.at(index);
    TEditorEx* editor = ActiveEditor();
    const int row = qMax(0, e.Line - 1);
    const int column = qMax(0, e.Position - 1);
    if (frmMain)
        frmMain->GotoEditorPosition(editor, row, column);
    else
        editor->setCursorPosition(row, column);
    editor->setFocus();
}

void TfrmCreateProc::UpdateCommandStates()
{
    const bool hasText = !SQLText->text().isEmpty();
    btnCompile->setEnabled(hasText && !FCompiled && !InpObjectName->text().isEmpty());
    btnGo->setEnabled(!ReadOnlyLogon && hasText && FCompiled && FObjectType != 10 && FObjectType != 11);
    btnGrant->setEnabled(btnGo->isEnabled());
}

void TfrmCreateProc::SetMark(int n)
{
    if (n < 0 || n > 9) return;
    int row, column;
    SQLText->getCursorPosition(&row, &column);
    if (SQLText->RowMarks(row) & (1u << n)) {
        SQLText->DeleteRowMark(row, n);
        FMarks[n] = false;
    } else {
        SQLText->PutRowMark(row, n);
        FMarks[n] = true;
    }
    SQLText->viewport()->update();
}

int TfrmCreateProc::GetMarkCount() const
{
    int count = 0;
    for (bool m : FMarks)
        count += m ? 1 : 0;
    return count;
}

bool TfrmCreateProc::SQLTextKeyDown(QKeyEvent* key)
{
    TEditorEx* editor = ActiveEditor();
    const auto mods = key->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (editor->isReadOnly() && !ctrl) {
        QApplication::beep();
        return false;
    }
    if (ctrl && (mods & Qt::KeypadModifier) && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
        SetMark(key->key() - Qt::Key_0);
        return true;
    }
    if (ctrl && key->key() == Qt::Key_L) {
        if (editor->isReadOnly()) return true;
        int row, column;
        editor->getCursorPosition(&row, &column);
        if (mods & Qt::ShiftModifier) {
            editor->insertAt(QStringLiteral("\r\n"), row, 0);
        } else {
            editor->setCursorPosition(row, 0);
            editor->SendScintilla(QsciScintilla::SCI_LINEDELETE);
        }
        return true;
    }
    return false;
}

bool TfrmCreateProc::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SQLText) {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            // the editor's own keys win over the window's shortcuts
            if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_L) {
                event->accept();
                return false;
            }
        } else if (event->type() == QEvent::KeyPress) {
            if (SQLTextKeyDown(static_cast<QKeyEvent*>(event))) return true;
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease ||
                   event->type() == QEvent::KeyRelease) {
            UpdateCommandStates();
        }
    }
    return TfrmSubClassMDIForm::eventFilter(watched, event);
}

bool TfrmCreateProc::CloseQuery()
{
    if (!ReadOnlyLogon && btnCompile->isEnabled() && !FCompiled) {
        int button = zelvar::platform::IDNO;
        const QString question =
            QStringLiteral("%1\r\n情報が変更されています。 コンパイルしますか？").arg(windowTitle());
        if (frmMain)
            frmMain->AskCompileChanges(windowTitle(), button);
        else
            button = zelvar::platform::messageBox(
                question, QStringLiteral("確認"),
                zelvar::platform::MB_YESNOCANCEL | zelvar::platform::MB_ICONINFORMATION, this);
        if (button == zelvar::platform::IDCANCEL) return false;
        if (button == zelvar::platform::IDYES) btnCompileClick();
        FCompiled = true;
    }
    FCloseAsked = true;
    return true;
}

void TfrmCreateProc::closeEvent(QCloseEvent* event)
{
    if (!FCloseAsked && !CloseQuery()) {
        event->ignore();
        return;
    }
    FCloseAsked = false;
    if (frmMain) frmMain->CloseExecWindow(FOwnerName, FObjectName, FObjectType);
    TfrmSubClassMDIForm::closeEvent(event);
}

namespace zelvar::objecteditors {

void registerStoredProgramEditor()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCreateProc>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        auto* window =
            new TfrmCreateProc(args.owner, args.objectOwner, args.objectName, args.typeCode, args.mode);
        window->show();
        return window;
    };
    cls.operations[QStringLiteral("ApplyEditorSettings")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* editor = zelvar::shell::windowAs<TfrmCreateProc>(w)) editor->ApplyEditorSettings();
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateProc"), std::move(cls));
}

} // namespace zelvar::objecteditors
