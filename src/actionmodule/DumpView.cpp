#include "actionmodule/DumpView.h"

#include "actionmodule/DumpkitHost.h"

#include "core/FileUtils.h"
#include "platform/Format.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

TfrmExpView::TfrmExpView(QWidget* AOwner, const QString& AFile, int AMode)
    : QDialog(AOwner), FileName(AFile), ListMode(AMode)
{
    setObjectName(QStringLiteral("frmExpView"));
    ModeWord = ListMode == 1 ? QStringLiteral("ユーザー") : QStringLiteral("テーブル");
    setWindowTitle(QStringLiteral("%1一覧 - %2").arg(ModeWord, FileName));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeButton = [this, toolBar](const char* name, const QString& caption) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setAutoRaise(true);
        toolBar->addWidget(b);
        return b;
    };
    btnClose = makeButton("btnClose", QStringLiteral("終了"));
    toolBar->addSeparator();
    btnSelect = makeButton("btnSelect", QStringLiteral("選択"));
    btnCancel = makeButton("btnCancel", QStringLiteral("検索中止"));
    btnRefresh = makeButton("btnRefresh", QStringLiteral("再読込"));
    btnSelect->setEnabled(false);
    btnCancel->setEnabled(false);

    lbxObjects = new QListWidget(this);
    lbxObjects->setObjectName(QStringLiteral("lbxObjects"));
    lbxObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbxObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    lbxObjects->viewport()->installEventFilter(this);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Copy1 = PopupMenu->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    SelectAll1 = PopupMenu->addAction(QStringLiteral("すべてを選択(&A)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    // The keys act in the list whether or not its menu is open.
    auto* copyKey = new QAction(lbxObjects);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    lbxObjects->addAction(copyKey);
    auto* selectKey = new QAction(lbxObjects);
    selectKey->setShortcut(QKeySequence::SelectAll);
    selectKey->setShortcutContext(Qt::WidgetShortcut);
    lbxObjects->addAction(selectKey);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(450);
    StatusPanel1 = new QLabel(status);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(lbxObjects, 1);
    layout->addWidget(status);
    resize(700, 440);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    btnClose->setFocus();

    connect(btnClose, &QToolButton::clicked, this, [this] { reject(); });
    connect(btnSelect, &QToolButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { Cancelled = true; });
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        StatusPanel1->clear();
        lbxObjects->clear();
        ScanDump();
    });
    connect(lbxObjects, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(lbxObjects, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(lbxObjects, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(lbxObjects->viewport()->mapToGlobal(at)); });
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { popupAboutToShow(); });
    connect(Copy1, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(copyKey, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(SelectAll1, &QAction::triggered, this, [this] { SelectAll(); });
    connect(selectKey, &QAction::triggered, this, [this] { SelectAll(); });

    DumpInfo.OnUserFound = [this](const QString&, int, bool& abort) { entryFound(abort); };
    DumpInfo.OnTableFound = [this](const QString&, int, bool& abort) { entryFound(abort); };
}

bool TfrmExpView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lbxObjects->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
         e->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        return true;
    return QDialog::eventFilter(watched, e);
}

bool TfrmExpView::event(QEvent* e)
{
    // Every activation scans again; the scan runs once the activation is done.
    if (e->type() == QEvent::WindowActivate && !scanning_ && !scanQueued_) {
        scanQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scanQueued_ = false;
                if (isVisible()) ScanDump();
            },
            Qt::QueuedConnection);
    }
    return QDialog::event(e);
}

void TfrmExpView::entryFound(bool& abort)
{
    QCoreApplication::processEvents();
    abort = Cancelled;
}

void TfrmExpView::ScanDump()
{
    if (scanning_) return;
    scanning_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Cancelled = false;
    btnSelect->setEnabled(false);
    btnRefresh->setEnabled(false);
    btnCancel->setEnabled(true);
    StatusPanel0->setText(QStringLiteral("%1検索中 ！").arg(ModeWord));
    try {
        DumpInfo.FileName = FileName;
        if (DumpInfo.GetDumpFileInfo()) {
            QElapsedTimer timer;
            timer.start();
            DumpInfo.GetTableList(DumpInfo.User());
            lbxObjects->clear();
            lbxObjects->addItems(ListMode == 1 ? DumpInfo.Users() : DumpInfo.Tables());
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            StatusPanel0->setText(
                QStringLiteral("%1 件のオブジェクトが検索されました。 ( %2 )")
                    .arg(FormatFloat(QStringLiteral("#,##0"), lbxObjects->count()),
                         FormatFloat(QStringLiteral("#,##0.000"), seconds) + QStringLiteral(" sec.")));
        }
    } catch (const std::exception& e) {
        // A dump that cannot be opened: the message, and the window stays usable.
        hostShowMessage(QString::fromStdString(e.what()), 1);
    }
    btnRefresh->setEnabled(true);
    btnCancel->setEnabled(false);
    QApplication::restoreOverrideCursor();
    scanning_ = false;
}

QStringList TfrmExpView::SelectedEntries() const
{
    QStringList entries;
    for (int i = 0; i < lbxObjects->count(); ++i)
        if (lbxObjects->item(i)->isSelected()) entries << lbxObjects->item(i)->text();
    return entries;
}

void TfrmExpView::selectionChanged()
{
    const int count = int(lbxObjects->selectedItems().size());
    if (count > 0)
        StatusPanel1->setText(
            QStringLiteral("%1 項目が選択されました。").arg(FormatFloat(QStringLiteral("#,##0"), count)));
    else
        StatusPanel1->clear();
    btnSelect->setEnabled(count > 0 && !scanning_);
}

void TfrmExpView::SelectAll()
{
    lbxObjects->selectAll();
    selectionChanged();
}

void TfrmExpView::CopyToClipboard()
{
    const QStringList entries = SelectedEntries();
    if (entries.isEmpty()) return;
    QString text;
    for (const QString& entry : entries)
        text += entry + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
    hostShowMessage(QStringLiteral("クリップボードに %1 件 コピーしました。")
                        .arg(FormatFloat(QStringLiteral("#,##0"), entries.size())),
                    0);
}

void TfrmExpView::popupAboutToShow()
{
    const int selected = int(lbxObjects->selectedItems().size());
    Copy1->setEnabled(selected > 0);
    SelectAll1->setEnabled(selected < lbxObjects->count());
}

} // namespace zelvar::dumpkit
