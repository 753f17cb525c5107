/*
 * Builds and drives a modal property dialog for a single database view. The constructor creates
 * the pages and then the menus wired to them, without touching the database; the first show event
 * runs FormShow, which reads the dictionary data, the query text and, for the view's owner, the
 * plan. Grants follow a separate path: LoadGrants refills their list when the page is first opened
 * and again after a grant or revoke. Owner and object name must be set before the dialog is shown,
 * since the loaders, the script output and the child dialogs take them from the two fields.
 * Database work started here runs inside guardedView, which turns exceptions into messages.
 */
#include "browser/ViewProperties.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectLookups.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/ViewDdl.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zelvar::browser;

namespace {

// Runs f and hands back its answer; a caught exception is shown as a message and counts as false.
// Callers can therefore treat "could not load" and "threw while loading" alike, and the exception
// does not travel on through Qt's event handling, which does not support that. EDatabaseError is
// tried first so that its own Message() text is the one displayed.
template <typename F> bool guardedView(F f)
{
    try {
        return f();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    return false;
}

QLabel* viewPropertiesValueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(200);
    return l;
}

} // namespace

namespace zelvar::browser {

// Compares without regard to case, so logon "scott" matches owner "SCOTT". The empty test comes
// first because an empty logon would otherwise equal an empty owner and ask for a plan.
bool viewPlanShown(const QString& logonUser, const QString& viewOwner)
{
    return !logonUser.isEmpty() && logonUser.compare(viewOwner, Qt::CaseInsensitive) == 0;
}

} // namespace zelvar::browser

// The order matters: buildMenus connects to widgets that buildForm creates, and the editor
// settings need SQLText. Owner and object name are still empty at this point, so nothing here may
// query the database.
TfrmPropertieView::TfrmPropertieView(QWidget* owner) : QDialog(owner)
{
    buildForm();
    buildMenus();
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    SQLText->setReadOnly(true);
    pcPropertie->setCurrentIndex(0);
}

TfrmPropertieView::~TfrmPropertieView()
{
    FExplainRows.clear();
}

// Creates the widgets and connects the buttons. The lists and the editor get their context menu
// handlers later, in buildMenus, so the two must run in this sequence.
void TfrmPropertieView::buildForm()
{
    setObjectName(QStringLiteral("frmPropertieView"));
    setWindowTitle(QStringLiteral("ビューのプロパティ - "));
    resize(880, 560);
    auto* v = new QVBoxLayout(this);
    pcPropertie = new QTabWidget(this);
    pcPropertie->setObjectName(QStringLiteral("pcPropertie"));
    v->addWidget(pcPropertie, 1);

    tabWhole = new QWidget;
    tabWhole->setObjectName(QStringLiteral("tabWhole"));
    auto* wv = new QVBoxLayout(tabWhole);
    auto* g = new QGridLayout;
    lblObjectName = viewPropertiesValueLabel(tabWhole, "lblObjectName");
    lblComments = viewPropertiesValueLabel(tabWhole, "lblComments");
    lblOwner = viewPropertiesValueLabel(tabWhole, "lblOwner");
    lblCreate = viewPropertiesValueLabel(tabWhole, "lblCreate");
    lblUpdate = viewPropertiesValueLabel(tabWhole, "lblUpdate");
    lblCount = viewPropertiesValueLabel(tabWhole, "lblCount");
    lblCountTitle = new QLabel(QStringLiteral("行："), tabWhole);
    const QStringList titles{QStringLiteral("名    前："), QStringLiteral("コメント："),
                             QStringLiteral("所 有 者："), QStringLiteral("作成日付："),
                             QStringLiteral("更新日付：")};
    // Runs parallel to titles: entry i of both lists lands in grid row i, so i = 3 puts lblCreate
    // beside the creation date title. A new row must be added to both lists at the same position,
    // and the hidden count pair, fixed at row 5, must then move down.
    const QList<QLabel*> values{lblObjectName, lblComments, lblOwner, lblCreate, lblUpdate};
    for (int i = 0; i < titles.size(); ++i) {
        g->addWidget(new QLabel(titles.at(i), tabWhole), i, 0);
        g->addWidget(values.at(i), i, 1);
    }
    g->addWidget(lblCountTitle, 5, 0);
    g->addWidget(lblCount, 5, 1);
    g->setColumnStretch(1, 1);
    // A view has no row count.
    lblCountTitle->hide();
    lblCount->hide();
    wv->addLayout(g);
    wv->addWidget(new QLabel(QStringLiteral("列："), tabWhole));
    lvTableDef = makeReportList(tabWhole, "lvTableDef",
                                {{QStringLiteral("名前"), 150},
                                 {QStringLiteral("データ型"), 90},
                                 {QStringLiteral("長さ"), 65},
                                 {QStringLiteral("Null可?"), 65},
                                 {QStringLiteral("コメント"), 0}});
    // Columns count from 0, so 3 is the "Null可?" column; reordering the headings above means
    // changing this index too.
    centreColumn(lvTableDef, 3);
    wv->addWidget(lvTableDef, 1);
    pcPropertie->addTab(tabWhole, QStringLiteral("  一 般  "));

    tabText = new QWidget;
    tabText->setObjectName(QStringLiteral("tabText"));
    auto* tv = new QVBoxLayout(tabText);
    SQLText = new TEditorEx(tabText);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->addWidget(SQLText);
    pcPropertie->addTab(tabText, QStringLiteral(" 問合せテキスト "));

    // Nothing else in this class sets lvGrant and btnGrant, so this call has to come before the
    // connections and key handlers below that use them.
    tabGrant = addGrantPage(pcPropertie, lvGrant, btnGrant, 112);

    tabExplan = new QWidget;
    tabExplan->setObjectName(QStringLiteral("tabExplan"));
    auto* ev = new QVBoxLayout(tabExplan);
    tlExplan = new TTreeList(tabExplan);
    tlExplan->setObjectName(QStringLiteral("tlExplan"));
    zelvar::treelist::setupPlanTree(tlExplan);
    tlExplan->setSections({{QStringLiteral("操作"), 320, Qt::AlignLeft},
                           {QStringLiteral("オブジェクト"), 175, Qt::AlignLeft},
                           {QStringLiteral("コスト"), 93, Qt::AlignRight},
                           {QStringLiteral("カーディナリティ"), 110, Qt::AlignRight},
                           {QStringLiteral("バイト数"), 93, Qt::AlignRight}});
    tlExplan->setContextMenuPolicy(Qt::CustomContextMenu);
    ev->addWidget(tlExplan);
    pcPropertie->addTab(tabExplan, QStringLiteral(" 実行計画 "));
    // The tag marks the page itself, not its position, so it stays right when FormShow takes a tab
    // away. pcPropertieChange looks for 3, the grant page.
    tabWhole->setProperty("tag", 1);
    tabText->setProperty("tag", 2);
    tabGrant->setProperty("tag", 3);
    tabExplan->setProperty("tag", 4);

    auto* bar = new QHBoxLayout;
    btnScript = new QToolButton(this);
    btnScript->setObjectName(QStringLiteral("btnScript"));
    btnScript->setText(QStringLiteral("スクリプト出力(&P)..."));
    btnScript->setPopupMode(QToolButton::InstantPopup);
    btnDefOutput = new QPushButton(QStringLiteral("テーブル仕様書出力(&D)..."), this);
    btnDefOutput->setObjectName(QStringLiteral("btnDefOutput"));
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    bar->addWidget(btnScript);
    bar->addWidget(btnDefOutput);
    bar->addStretch(1);
    bar->addWidget(btnCancel);
    bar->addWidget(btnHelp);
    v->addLayout(bar);

    // Connected only after the pages are in place: QTabWidget also emits currentChanged when the
    // first page is added, and that must not reach pcPropertieChange during construction.
    connect(pcPropertie, &QTabWidget::currentChanged, this, [this] { pcPropertieChange(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 56);
    });
    connect(btnGrant, &QPushButton::clicked, this, [this] { btnGrantClick(); });
    connect(btnDefOutput, &QPushButton::clicked, this, [this] {
        QStringList record{FObjectName, FOwnerName, QStringLiteral("VIEW")};
        // Seven blanks pad the record so that the comment lands at index 10: three fields (0 to
        // 2), seven empty ones (3 to 9), then the label text. The record is built at click time
        // and so carries the comment that FormShow loaded.
        for (int i = 0; i < 7; ++i)
            record << QString();
        record << lblComments->text();
        runNamedDialog(QStringLiteral("TfrmDefOutput"), this, FOwnerName, FObjectName, 1, nullptr, record);
    });
    connect(tlExplan, &QTreeView::doubleClicked, this,
            [this] { showPlanObjectProperties(tlExplan->Selected()); });
    connect(tlExplan->header(), &QHeaderView::sectionResized, this, [this] { tlExplan->Refresh(); });
    for (QLabel* l : {lblObjectName, lblComments})
        l->installEventFilter(this);
    installListKeys(lvTableDef, true);
    installListKeys(lvGrant, true);
    // The class names given here are the ones the click handlers open through runNamedDialog;
    // change both places together.
    zelvar::shell::bindCommandTargets(btnDefOutput, {QStringLiteral("TfrmDefOutput")});
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});
}

// Creates the context menus and the script button's menu. Which entries are enabled is worked out
// each time a context menu opens, so no selection change has to be tracked in between.
void TfrmPropertieView::buildMenus()
{
    ColumnListPopup = new QMenu(this);
    ColumnListPopup->setObjectName(QStringLiteral("ColumnListPopup"));
    ColumnCopy1 = ColumnListPopup->addAction(QStringLiteral("ＳＱＬ文の作成(&S)..."));
    ColumnListPopup->addSeparator();
    Copy2 = ColumnListPopup->addAction(QStringLiteral("コピー(&C)"));
    ListCopy2 = ColumnListPopup->addAction(QStringLiteral("リストのコピー(&L)"));
    zelvar::shell::bindCommandTargets(ColumnCopy1, {QStringLiteral("TfrmColumnCopy")});
    connect(ColumnCopy1, &QAction::triggered, this,
            [this] { showColumnCopy(this, lvTableDef, 1, FOwnerName, FObjectName); });
    connect(Copy2, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvTableDef);
    });
    connect(ListCopy2, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewText(lvTableDef);
    });
    connect(lvTableDef, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const bool any = !lvTableDef->selectedItems().isEmpty();
        zelvar::shell::setCommandEnabled(ColumnCopy1, any);
        Copy2->setEnabled(any);
        ListCopy2->setEnabled(any);
        // For a scroll area such as this list, Qt gives the position relative to the viewport;
        // mapping it from the list itself would shift the menu by the header and frame.
        ColumnListPopup->popup(lvTableDef->viewport()->mapToGlobal(p));
    });

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    EditorPopup->addSeparator();
    Option1 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    connect(Copy1, &QAction::triggered, this, [this] {
        // The clipboard is emptied first, so its former content is gone even if the copy puts
        // nothing there.
        QApplication::clipboard()->clear();
        SQLText->copy();
    });
    connect(SelectAll1, &QAction::triggered, this, [this] {
        SQLText->selectAll(true);
        if (frmMain) frmMain->GotoEditorPosition(SQLText, 0, 0);
    });
    connect(Option1, &QAction::triggered, this, [this] {
        // Only the answer 1 from the options dialog applies the editor settings again; with any
        // other answer the editor keeps its present look.
        if (frmMain && frmMain->ShowOptionsDialog(4) == 1 && frmMain->EditorProp)
            frmMain->EditorProp->AssignTo(SQLText);
    });
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        Copy1->setEnabled(SQLText->hasSelectedText());
        // Offered only while some text is unselected: with 120 of 120 characters selected, or with
        // no text at all (0 < 0), the entry is disabled.
        SelectAll1->setEnabled(SQLText->selectedText().size() < SQLText->text().size());
        EditorPopup->popup(SQLText->mapToGlobal(p));
    });

    RevokePopup = new QMenu(this);
    RevokePopup->setObjectName(QStringLiteral("RevokePopup"));
    Revoke1 = RevokePopup->addAction(QStringLiteral("権限の取り消し(&R)..."));
    zelvar::shell::bindCommandTargets(Revoke1, revokeDialogClasses());
    connect(Revoke1, &QAction::triggered, this, [this] {
        // A false answer ends the handler without reading the grants again. Otherwise the list is
        // reloaded, and FGrantLoaded is only ever raised here: a failed reload leaves it as it
        // was.
        if (!revokeSelectedGrants(this, lvGrant, 2, FOwnerName, FObjectName)) return;
        if (guardedView([this] { return LoadGrants(); })) FGrantLoaded = true;
    });
    connect(lvGrant, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        zelvar::shell::setCommandEnabled(Revoke1, !lvGrant->selectedItems().isEmpty());
        Revoke1->setVisible(!ReadOnlyLogon);
        RevokePopup->popup(lvGrant->viewport()->mapToGlobal(p));
    });

    DefOutputPopup = new QMenu(this);
    DefOutputPopup->setObjectName(QStringLiteral("DefOutputPopup"));
    OutputDisplay1 = DefOutputPopup->addAction(QStringLiteral("表示(&D)..."));
    OutputClipboard1 = DefOutputPopup->addAction(QStringLiteral("クリップボードに出力(&C)"));
    OutputPrint1 = DefOutputPopup->addAction(QStringLiteral("印刷(&P)"));
    OutputFile1 = DefOutputPopup->addAction(QStringLiteral("ファイルに出力(&F)..."));
    zelvar::shell::bindCommandTargets(OutputDisplay1, {QStringLiteral("TfrmScript")});
    zelvar::shell::bindCommandTargets(OutputFile1, {QStringLiteral("TfrmScriptOutput")});
    // Display, clipboard and print each call ViewScript when triggered, so the text reflects the
    // options in force at that moment and not those at the time the dialog opened.
    connect(OutputDisplay1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->ShowScriptDialog(FOwnerName, FObjectName, 2, ViewScript());
    });
    connect(OutputClipboard1, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(ViewScript().join(QStringLiteral("\r\n")));
        ShowMsg(QStringLiteral("スクリプトをクリップボードにコピーしました。"), 0);
    });
    connect(OutputPrint1, &QAction::triggered, this, [this] {
        if (frmMain)
            frmMain->PrepareScriptPrint(FOwnerName + QLatin1Char('.') + FObjectName +
                                            QStringLiteral(" のスクリプト内容"),
                                        ViewScript().join(QStringLiteral("\r\n")), true);
    });
    connect(OutputFile1, &QAction::triggered, this, [this] {
        // Here the dialog gets a description of the object instead of the finished script. The
        // name stands before the owner, the reverse of the two arguments ahead of it: view V1 of
        // SCOTT gives "2,V1,SCOTT".
        runNamedDialog(QStringLiteral("TfrmScriptOutput"), this, FOwnerName, FObjectName, 2, nullptr,
                       {QStringLiteral("2,") + FObjectName + QLatin1Char(',') + FOwnerName});
    });
    btnScript->setMenu(DefOutputPopup);

    ExplanPlanPopup = new QMenu(this);
    ExplanPlanPopup->setObjectName(QStringLiteral("ExplanPlanPopup"));
    SaveExplan1 = ExplanPlanPopup->addAction(QStringLiteral("実行計画の保存(&S)"));
    Property1 = ExplanPlanPopup->addAction(QStringLiteral("プロパティ(&R)"));
    connect(SaveExplan1, &QAction::triggered, this, [this] { SaveExplan1Click(); });
    connect(Property1, &QAction::triggered, this, [this] { showPlanObjectProperties(tlExplan->Selected()); });
    connect(tlExplan, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Sets the state of both entries before the menu appears; it has to stay ahead of popup().
        ExplanPlanPopupPopup();
        ExplanPlanPopup->popup(tlExplan->viewport()->mapToGlobal(p));
    });
}

// Show events can come more than once, for instance when a window is hidden and shown again, but
// the data is loaded only for the first. FShown is set before FormShow runs, so a show event
// arriving during the load cannot start a second one.
void TfrmPropertieView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}

// A double click on the name or comment label copies its whole text to the clipboard and is then
// consumed. The cast holds because watched has just been matched against those two labels;
// buildForm installs the filter on just these.
bool TfrmPropertieView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == lblObjectName || watched == lblComments)) {
        QApplication::clipboard()->setText(static_cast<QLabel*>(watched)->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Loads in two separately guarded steps, so an error in the dictionary data still lets the query
// text and plan be tried. Column rows pass through ColumnDefList, which lives outside this class
// and is therefore used directly after the call that reads them.
void TfrmPropertieView::FormShow()
{
    TWaitCursor wait;
    setWindowTitle(QStringLiteral("ビューのプロパティ - ") + FOwnerName + QLatin1Char('.') + FObjectName);
    guardedView([this] {
        TObjectInfo info;
        GetObjectInfo(FOwnerName, FObjectName, info);
        lblObjectName->setText(info.ObjectName);
        lblComments->setText(info.Comments);
        lblComments->setToolTip(info.Comments);
        lblOwner->setText(info.Owner);
        lblCreate->setText(info.Created);
        lblUpdate->setText(info.LastDdlTime);
        if (GetTableDefinition(FOwnerName, FObjectName))
            fillColumnList(lvTableDef, ColumnDefList, ColumnLayout::ViewProperties);
        return true;
    });
    bool planned = false;
    guardedView([&] {
        QStringList lines;
        GetViewText(FOwnerName, FObjectName, lines);
        // Without query text there is nothing to explain: planned stays false, the plan page is
        // removed below, and no message appears because nothing was thrown.
        if (lines.isEmpty()) return false;
        SQLText->setText(lines.join(QLatin1Char('\n')));
        if (frmMain && viewPlanShown(CurrentUser, FOwnerName)) {
            // A failed explain leaves the plan tree empty.
            planned = true;
            // planned is already true at this point, so an exception from this call is reported by
            // guardedView while the plan page stays in place. FExplainRows is kept for
            // SaveExplan1Click.
            frmMain->ShowExplainPlan(lines, FExplainRows, tlExplan);
        }
        return true;
    });
    // A view of another owner shows no plan page.
    const int planIndex = pcPropertie->indexOf(tabExplan);
    // removeTab takes the page out of the tab bar but does not delete it, so tlExplan and the
    // handlers connected to it remain valid. indexOf gives -1 for a page that is not there, hence
    // the second test.
    if (!planned && planIndex >= 0) pcPropertie->removeTab(planIndex);
    // Granting needs both a DBA user and a logon that is not read-only.
    zelvar::shell::setCommandEnabled(btnGrant, IsDbaUser && !ReadOnlyLogon);
}

// Returns false with the list untouched when the grants cannot be read. Exceptions are not caught
// here, so every caller wraps the call in guardedView; a new caller must do the same.
bool TfrmPropertieView::LoadGrants()
{
    if (!GetObjectGrants(FOwnerName, FObjectName)) return false;
    fillGrantList(lvGrant, ObjectGrantList);
    return true;
}

// Reads the grants the first time their page becomes current. FGrantLoaded takes the result of the
// attempt, so after a failure the next visit tries again, while after a success later visits cost
// no query.
void TfrmPropertieView::pcPropertieChange()
{
    QWidget* page = pcPropertie->currentWidget();
    if (!page || page->property("tag").toInt() != 3 || FGrantLoaded) return;
    TWaitCursor wait;
    FGrantLoaded = guardedView([this] { return LoadGrants(); });
}

// With an empty plan tree both entries stay disabled. Otherwise saving is possible whatever is
// selected, while the property entry is shown only for a plan step that refers to an object.
void TfrmPropertieView::ExplanPlanPopupPopup()
{
    SaveExplan1->setEnabled(false);
    Property1->setEnabled(false);
    if (tlExplan->Items()->Count() == 0) return;
    SaveExplan1->setEnabled(true);
    Property1->setEnabled(true);
    Property1->setVisible(planNodeHasObject(tlExplan->Selected()));
}

void TfrmPropertieView::SaveExplan1Click()
{
    // Splitting at the line feed undoes the join made in FormShow. The editor is read-only, so its
    // text is still the statement the plan rows were made for.
    savePlanFile(this, FLastPlanFile, SQLText->text().split(QLatin1Char('\n')), FExplainRows);
}

// The dialog's answer is ignored and the grants are read again in any case. A successful read also
// sets FGrantLoaded, so opening the grant page afterwards does not repeat the query.
void TfrmPropertieView::btnGrantClick()
{
    runNamedDialog(QStringLiteral("TfrmGrantObject"), nullptr, FOwnerName, FObjectName, 2);
    if (guardedView([this] { return LoadGrants(); })) FGrantLoaded = true;
}

// Builds the DDL afresh on each call, with the column, grant and force options as they stand now.
// After an exception the message has been shown and the list is returned as far as it was filled,
// possibly empty.
QStringList TfrmPropertieView::ViewScript() const
{
    QStringList script;
    guardedView([&] {
        GetViewDdl(FOwnerName, FObjectName, OptAddColumn, script, OptAddGrant, OptAddForce);
        return true;
    });
    return script;
}

namespace zelvar::browser {

// Registers a function that creates the dialog on the stack, so it and its child widgets are gone
// when the modal run ends. Both names are set before runPropertyDialog because the first show
// event already queries with them.
void registerViewPropertiesDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmPropertieView dialog(args.owner);
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        return runPropertyDialog(&dialog);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmPropertieView"), std::move(cls));
}

} // namespace zelvar::browser
