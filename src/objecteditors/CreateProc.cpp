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
#include "objecteditors/EditorCommon.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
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
    buildEditorButtons();
    attachPane(SQLText);

    zelvar::shell::bindCommandTargets(btnGo, {QStringLiteral("TfrmExec")});
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});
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
    // FormCreate
    zelvar::objecteditors::setObjectWindowIcon(this, FObjectType);
    LoadButtonSettings();
    ApplyEditorSettings();
    BuildSourceConvMenu();
    btnShowEditorButton->setChecked(OptShowEditorButton);
    TfrmSubClassMDIForm::FormCreate();
}

TfrmCreateProc::~TfrmCreateProc()
{
    // The base part deletes the panes later, and they leave focus then: their handlers
    // must not reach this window's own part once it is gone.
    for (TEditorEx* pane : {SQLText, FSecondPane.data()}) {
        if (!pane) continue;
        pane->disconnect(this);
        pane->removeEventFilter(this);
        pane->viewport()->removeEventFilter(this);
    }
}

void TfrmCreateProc::ApplyEditorSettings()
{
    if (!frmMain || !frmMain->EditorProp) return;
    frmMain->EditorProp->AssignTo(SQLText);
    if (FSecondPane) frmMain->EditorProp->AssignTo(FSecondPane);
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
    zelvar::shell::setCommandEnabled(btnGo, true);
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
    zelvar::shell::refreshObjectListWhenNewest();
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
