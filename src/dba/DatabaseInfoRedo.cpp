// The REDO log page of the database information window (groups, members, log switches
// per day and the commands that change them), the tnsnames page and the version page.
#include "dba/DatabaseInfo.h"
#include "dba/DatabaseInfoDialogs.h"

#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/InstanceReaders.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/RedoLogs.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "platform/MessageBox.h"
#include "platform/TextFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using zelvar::platform::messageBox;

namespace {

// Picks a standard icon by number. The tree uses 2 for its root, 4 for the current group and 3 for
// the other groups; the list below it passes 0, which like any other number ends at the detailed
// view icon.
QIcon redoIcon(int image)
{
    const QStyle::StandardPixmap kind = image == 2   ? QStyle::SP_DriveHDIcon
                                        : image == 4 ? QStyle::SP_MediaPlay
                                        : image == 3 ? QStyle::SP_FileIcon
                                                     : QStyle::SP_FileDialogDetailedView;
    return QIcon(QApplication::style()->standardIcon(kind).pixmap(16, 16));
}

// True only for an explicit Yes. The second button, No, is the default, so pressing Enter on the
// question does not start a drop, a checkpoint or a save.
bool confirm(QWidget* owner, const QString& text)
{
    return messageBox(text, QStringLiteral("確認"),
                      zelvar::platform::MB_YESNO | zelvar::platform::MB_DEFBUTTON2 |
                          zelvar::platform::MB_ICONQUESTION,
                      owner) == zelvar::platform::IDYES;
}

} // namespace

// Builds both inner tabs and connects them without reading from the database. RebuildLogGroupTree,
// FillRedoList and ReadLogSwitches fill the widgets later and need them to exist.
void TfrmDatabaseInfo::buildRedoPage(QWidget* page)
{
    auto* box = new QVBoxLayout(page);
    pcREDOlog = new QTabWidget(page);
    pcREDOlog->setObjectName(QStringLiteral("pcREDOlog"));
    box->addWidget(pcREDOlog);

    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addStretch(1);
    sizeRow->addWidget(new QLabel(QStringLiteral("サイズ単位："), list));
    cmbSize = new QComboBox(list);
    cmbSize->setObjectName(QStringLiteral("cmbSize"));
    cmbSize->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    sizeRow->addWidget(cmbSize);
    lv->addLayout(sizeRow);
    // The tree and the list are direct children of the splitter. resizeEvent finds the splitter
    // through the list's parent, so moving the list into another container would end the even
    // split.
    auto* split = new QSplitter(Qt::Vertical, list);
    LogGroupTree = new QTreeWidget(split);
    LogGroupTree->setObjectName(QStringLiteral("LogGroupTree"));
    LogGroupTree->setHeaderHidden(true);
    LogGroupTree->setContextMenuPolicy(Qt::CustomContextMenu);
    LogGroupTree->installEventFilter(this);
    lvREDOLogFile = new TListViewEx(split);
    lvREDOLogFile->setObjectName(QStringLiteral("lvREDOLogFile"));
    lvREDOLogFile->setRootIsDecorated(false);
    lvREDOLogFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvREDOLogFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvREDOLogFile->setContextMenuPolicy(Qt::CustomContextMenu);
    lvREDOLogFile->installEventFilter(this);
    lv->addWidget(split, 1);
    pcREDOlog->addTab(list, QStringLiteral(" 一覧 "));

    auto* switches = new QWidget;
    auto* sv = new QVBoxLayout(switches);
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(QStringLiteral("期間（日）："), switches));
    cmbLogSwitchDay = new QComboBox(switches);
    cmbLogSwitchDay->setObjectName(QStringLiteral("cmbLogSwitchDay"));
    // ReadLogSwitches converts the chosen text to a number of days, so each entry has to stay a
    // plain integer.
    cmbLogSwitchDay->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                               QStringLiteral("20"), QStringLiteral("30")});
    dayRow->addWidget(cmbLogSwitchDay);
    dayRow->addStretch(1);
    sv->addLayout(dayRow);
    lvLogSwitch = new TListViewEx(switches);
    lvLogSwitch->setObjectName(QStringLiteral("lvLogSwitch"));
    lvLogSwitch->setHeaderLabels(
        {QStringLiteral("スレッド#"), QStringLiteral("日　付"), QStringLiteral("発生件数")});
    lvLogSwitch->setRootIsDecorated(false);
    lvLogSwitch->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvLogSwitch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLogSwitch->setContextMenuPolicy(Qt::CustomContextMenu);
    lvLogSwitch->installEventFilter(this);
    lvLogSwitch->setColumnWidth(1, 140);
    sv->addWidget(lvLogSwitch, 1);
    pcREDOlog->addTab(switches, QStringLiteral(" ログスイッチ発生 "));

    // Selecting a node refills the list below the tree, except while FFilling says that the nodes
    // are being replaced. The catch shows a read error here, because an exception must not travel
    // from a slot into Qt's event loop.
    connect(LogGroupTree, &QTreeWidget::currentItemChanged, this, [this] {
        if (FFilling) return;
        try {
            FillRedoList();
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), 2);
        }
    });
    connect(cmbSize, &QComboBox::activated, this, [this](int index) {
        // Index 0 is MB and 1 is KB. The unit is stored before the refill because the size texts
        // are formatted anew there.
        OptSizeUnit = index == 0 ? 0 : 1;
        FillRedoList();
    });
    connect(cmbLogSwitchDay, &QComboBox::activated, this, [this](int index) {
        // The option keeps the position in the box, not the days: choosing 10 stores 1, while
        // ReadLogSwitches takes the 10 from the box itself. Inserting an entry would change what a
        // stored position means.
        OptLogSwitchDays = index;
        ReadLogSwitches();
    });
    connect(lvLogSwitch, &QTreeWidget::itemDoubleClicked, this, [this] { ShowLogSwitchDetails(); });
}

// Appends the tnsnames and version tabs to pcDatabaseInfo, which must exist by then. Both editors
// start read-only and empty; LoadTns and ReadVersions bring in their texts.
void TfrmDatabaseInfo::buildTnsPages()
{
    auto* tns = new QWidget;
    auto* tv = new QVBoxLayout(tns);
    auto* buttons = new QHBoxLayout;
    cbReadOnly = new QCheckBox(QStringLiteral("内容を修正する(&E)"), tns);
    cbReadOnly->setObjectName(QStringLiteral("cbReadOnly"));
    buttons->addWidget(cbReadOnly);
    buttons->addStretch(1);
    btnOpenDir = new QPushButton(QStringLiteral("フォルダを開く(&O)..."), tns);
    btnOpenDir->setObjectName(QStringLiteral("btnOpenDir"));
    btnTnsSave = new QPushButton(QStringLiteral("ＴＮＳファイルの保存"), tns);
    btnTnsSave->setObjectName(QStringLiteral("btnTnsSave"));
    btnTnsSave->setEnabled(false);
    buttons->addWidget(btnOpenDir);
    buttons->addWidget(btnTnsSave);
    tv->addLayout(buttons);
    mmTNS = new QPlainTextEdit(tns);
    mmTNS->setObjectName(QStringLiteral("mmTNS"));
    mmTNS->setReadOnly(true);
    mmTNS->setLineWrapMode(QPlainTextEdit::NoWrap);
    tv->addWidget(mmTNS, 1);
    pcDatabaseInfo->addTab(tns, QStringLiteral(" ＴＮＳ名 "));
    // Ticking the box unlocks the editor. The save button needs both the tick and a modified text,
    // so unticking disables it but keeps the edits, and ticking again enables it at once.
    connect(cbReadOnly, &QCheckBox::toggled, this, [this](bool on) {
        mmTNS->setReadOnly(!on);
        btnTnsSave->setEnabled(on && mmTNS->document()->isModified());
    });
    // Applies the same condition after each edit. LoadTns blocks this signal while it puts the
    // file's text in.
    connect(mmTNS, &QPlainTextEdit::textChanged, this,
            [this] { btnTnsSave->setEnabled(cbReadOnly->isChecked() && mmTNS->document()->isModified()); });
    connect(btnTnsSave, &QPushButton::clicked, this, [this] { SaveTns(); });
    connect(btnOpenDir, &QPushButton::clicked, this, [this] { OpenTnsFolder(); });

    auto* version = new QWidget;
    auto* vv = new QVBoxLayout(version);
    mmVersion = new QPlainTextEdit(version);
    mmVersion->setObjectName(QStringLiteral("mmVersion"));
    mmVersion->setReadOnly(true);
    mmVersion->setLineWrapMode(QPlainTextEdit::NoWrap);
    vv->addWidget(mmVersion);
    pcDatabaseInfo->addTab(version, QStringLiteral(" バージョン情報 "));
}

// Shares the height evenly on each resize, which also undoes a position the user dragged the
// handle to. With an odd height the tree gets the extra pixel: 301 becomes 151 and 150.
void TfrmDatabaseInfo::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
    if (auto* split = qobject_cast<QSplitter*>(lvREDOLogFile->parentWidget())) {
        const int h = split->height();
        split->setSizes({h - h / 2, h / 2});
    }
}

// --- groups and members ----------------------------------------------------------------------

void TfrmDatabaseInfo::RebuildLogGroupTree()
{
    // A failed read leaves the old tree and list as they are.
    if (!GetRedoLogGroups()) return;
    // While this is set, a change of the current node does not run FillRedoList, which would read
    // into RedoLogList while the loop below is still walking through it.
    FFilling = true;
    LogGroupTree->clear();
    auto* root = new QTreeWidgetItem(LogGroupTree, {QStringLiteral("全体")});
    root->setIcon(0, redoIcon(2));
    // The stored 0 marks the root and 1 a group. The methods here tell the two apart by the parent
    // instead: only a group node has one.
    root->setData(0, Qt::UserRole, 0);
    for (const TREDOLogfileInfo& g : RedoLogList) {
        // The text is the bare group number. FillRedoList converts it to an integer and
        // DropLogGroup puts it into its statement, so nothing else may be added to it.
        auto* node = new QTreeWidgetItem(root, {QString::number(g.Group)});
        node->setIcon(0, redoIcon(g.Status.toUpper() == QLatin1String("CURRENT") ? 4 : 3));
        node->setData(0, Qt::UserRole, 1);
    }
    LogGroupTree->expandAll();
    FFilling = false;
    LogGroupTree->setCurrentItem(root);
    FillRedoList();
}

// Shows all groups while the root is current, and the members of one group while that group's node
// is. Either read leaves its result in RedoLogList, from which the rows are built; without a
// current node nothing changes.
void TfrmDatabaseInfo::FillRedoList()
{
    QTreeWidgetItem* node = LogGroupTree->currentItem();
    if (!node) return;
    const bool group = node->parent() != nullptr;
    const bool read = group ? GetRedoLogMembers(node->text(0).trimmed().toInt()) : GetRedoLogGroups();
    // The old rows go and the headers of the chosen view are set even if the read failed, so rows
    // of one view never stand under the headings of the other.
    lvREDOLogFile->clear();
    const QStringList headers =
        group ? QStringList{QStringLiteral("グループ#"), QStringLiteral("ステータス"),
                            QStringLiteral("サイズ"), QStringLiteral("メンバーファイル")}
              : QStringList{QStringLiteral("グループ#"),  QStringLiteral("ステータス"),
                            QStringLiteral("メンバー数"), QStringLiteral("アーカイブ状態"),
                            QStringLiteral("サイズ"),     QStringLiteral("ログ順序"),
                            QStringLiteral("SCN"),        QStringLiteral("SCN時刻")};
    // setHeaderLabels only ever adds columns: the member view has fewer than the group view.
    lvREDOLogFile->setColumnCount(int(headers.size()));
    lvREDOLogFile->setHeaderLabels(headers);
    FRedoLoaded = true;
    if (!read) return;
    const QIcon icon = redoIcon(0);
    for (const TREDOLogfileInfo& r : RedoLogList) {
        auto* item = new QTreeWidgetItem(lvREDOLogFile);
        item->setIcon(0, icon);
        // Padding to seven places keeps the numbers in order when they are compared as text, where
        // a bare 10 would come before 2. Whoever reads the cell back has to trim it, as
        // AddLogMember does.
        item->setText(0, QString::asprintf("%7d", r.Group));
        item->setText(1, r.Status);
        if (group) {
            // AddLogMember takes the size from column 2 and the file from column 3, and
            // DropLogMember the file from column 3. A new column order here has to be carried over
            // to both.
            item->setText(2, FormatByteSize(r.Size));
            item->setText(3, r.Member);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            item->setText(2, QString::number(r.Members));
            item->setText(3, r.Archived);
            item->setText(4, FormatByteSize(r.Size));
            item->setText(5, QString::number(r.Sequence));
            // An SCN can exceed 32 bits, hence the 64-bit format. Ten places is a minimum width,
            // so a longer number keeps all its digits.
            item->setText(6, QString::asprintf("%10lld", static_cast<long long>(r.FirstChange)));
            item->setText(7, r.FirstTime);
            item->setTextAlignment(1, Qt::AlignCenter);
            item->setTextAlignment(3, Qt::AlignCenter);
            for (int c : {2, 4, 5, 6})
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        const QColor colour = r.Status == QLatin1String("CURRENT") ? Qt::red : Qt::black;
        for (int c = 0; c < lvREDOLogFile->columnCount(); ++c)
            item->setForeground(c, colour);
    }
    // Widths depend on the texts, so they are fitted after the last row is in.
    for (int c = 0; c < lvREDOLogFile->columnCount(); ++c)
        lvREDOLogFile->resizeColumnToContents(c);
}

// Lists the switches per thread and day for the chosen span. A failed read leaves the rows and
// FLogSwitchLoaded untouched; a successful one replaces all rows.
void TfrmDatabaseInfo::ReadLogSwitches()
{
    const int days = cmbLogSwitchDay->currentText().toInt();
    if (!GetLogSwitchesByDay(days)) return;
    FLogSwitchLoaded = true;
    lvLogSwitch->clear();
    const QIcon icon = QIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    for (const TLogSwitchDayInfo& d : LogSwitchDayList) {
        auto* item = new QTreeWidgetItem(lvLogSwitch);
        item->setIcon(0, icon);
        item->setText(0, QString::asprintf("%5d", d.Thread));
        item->setText(1, d.Date);
        item->setText(2, QString::number(d.Count));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Takes its arguments from the cells of the current row: the padded thread number is trimmed and
// converted back, and the date is handed on exactly as the list shows it.
void TfrmDatabaseInfo::ShowLogSwitchDetails()
{
    QTreeWidgetItem* item = lvLogSwitch->currentItem();
    if (!item) return;
    TfrmLogSwitch dialog(item->text(0).trimmed().toInt(), item->text(1), this);
    dialog.exec();
}

// The -1 asks the dialog for a new group, so the size and member file are just fillers. The result
// of exec is not tested: with OptAlwaysNewest set the tree is read again however the dialog was
// closed.
void TfrmDatabaseInfo::AddLogGroup()
{
    TfrmCreateREDOLogfile dialog(-1, 0, QString(), this);
    dialog.exec();
    if (OptAlwaysNewest) RebuildLogGroupTree();
}

// Works on the tree's current node and does nothing for the root. A refused question or a failed
// statement returns before the event log entry, so the log names only groups whose drop succeeded.
void TfrmDatabaseInfo::DropLogGroup()
{
    QTreeWidgetItem* node = LogGroupTree->currentItem();
    if (!node || !node->parent()) return;
    if (!confirm(this, QStringLiteral("選択された REDO ログ・グループ を削除します。よろしいですか？")))
        return;
    const QString group = node->text(0).trimmed();
    if (!ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER DATABASE DROP LOGFILE GROUP %1").arg(group)},
                           QStringLiteral("ALTER DATABASE"), 2))
        return;
    if (OptAlwaysNewest) FillRedoList();
    WriteEventLog(0, QStringLiteral("ALTER DATABASE"),
                  QStringLiteral("REDOログ・グループ(%1)を削除しました。").arg(group));
    if (OptAlwaysNewest) RebuildLogGroupTree();
}

// Needs exactly one selected row and a group as the current node. Under the root the same columns
// hold the member count and the archive state, which would reach the dialog as size and file.
void TfrmDatabaseInfo::AddLogMember()
{
    const auto selected = lvREDOLogFile->selectedItems();
    QTreeWidgetItem* node = LogGroupTree->currentItem();
    if (selected.size() != 1 || !node || !node->parent()) return;
    QTreeWidgetItem* row = selected.first();
    // Keeps the whole part of the displayed size: 1,024.000 is cut at the point and loses its
    // comma, which gives 1024. Text that is not a number gives 0.
    const QString sizeText = row->text(2).trimmed();
    const int size = sizeText
                         .left(sizeText.indexOf(QLatin1Char('.')) < 0 ? sizeText.size()
                                                                      : sizeText.indexOf(QLatin1Char('.')))
                         .remove(QLatin1Char(','))
                         .toInt();
    TfrmCreateREDOLogfile dialog(row->text(0).trimmed().toInt(), size, row->text(3), this);
    dialog.exec();
    if (OptAlwaysNewest) {
        // The flag is cleared first, so that the page no longer counts as loaded when ShowPage is
        // called for it.
        FRedoLoaded = false;
        ShowPage(RedoPage);
    }
}

void TfrmDatabaseInfo::DropLogMember()
{
    const auto selected = lvREDOLogFile->selectedItems();
    // A list with a single row ends here, before the question is asked.
    if (selected.size() != 1 || lvREDOLogFile->topLevelItemCount() <= 1) return;
    if (!confirm(this, QStringLiteral("選択された REDO ログ・メンバー を削除します。よろしいですか？")))
        return;
    // The event log gets the name as shown; quotes are doubled in the statement alone, where a'b
    // becomes a''b.
    const QString member = selected.first()->text(3).trimmed();
    if (!ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER DATABASE DROP LOGFILE MEMBER '%1'")
                                .arg(QString(member).replace(QLatin1Char('\''), QStringLiteral("''")))},
                           QStringLiteral("ALTER DATABASE"), 2))
        return;
    if (OptAlwaysNewest) FillRedoList();
    WriteEventLog(0, QStringLiteral("ALTER DATABASE"),
                  QStringLiteral("REDOログ・メンバー(%1)を削除しました。").arg(member));
    if (OptAlwaysNewest) {
        FRedoLoaded = false;
        ShowPage(RedoPage);
    }
}

// Rebuilds the tree whatever OptAlwaysNewest says, because a checkpoint can turn groups from
// ACTIVE to INACTIVE and the displayed status would be out of date.
void TfrmDatabaseInfo::ForceCheckpoint()
{
    if (!confirm(this, QStringLiteral("チェックポイントの強制実行をします。実行してよいですか？"))) return;
    if (!ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER SYSTEM CHECKPOINT")},
                           QStringLiteral("ALTER SYSTEM"), 2))
        return;
    WriteEventLog(0, QStringLiteral("ALTER SYSTEM"), QStringLiteral("チェックポイントを強制実行しました。"));
    RebuildLogGroupTree();
}

// Follows the same steps as ForceCheckpoint. The rebuild is needed because a switch makes another
// group CURRENT, which moves the tree's icon and the red row.
void TfrmDatabaseInfo::ForceLogSwitch()
{
    if (!confirm(this, QStringLiteral("ログ・スイッチの強制実行をします。実行してよいですか？"))) return;
    if (!ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER SYSTEM SWITCH LOGFILE")},
                           QStringLiteral("ALTER SYSTEM"), 2))
        return;
    WriteEventLog(0, QStringLiteral("ALTER SYSTEM"), QStringLiteral("ログ・スイッチを強制実行しました。"));
    RebuildLogGroupTree();
}

// --- tnsnames and versions -------------------------------------------------------------------

void TfrmDatabaseInfo::LoadTns()
{
    // Without a path or a file the editor stays as it is and no message appears; an error while
    // reading is shown.
    if (TnsNamesPath.isEmpty() || !QFileInfo::exists(TnsNamesPath)) return;
    QStringList lines;
    try {
        lines = zelvar::platform::loadTextLines(TnsNamesPath);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 2);
        return;
    }
    // With the signals blocked, filling the editor does not pass for an edit. The previous
    // blocking state is restored rather than simply switched off, and the cleared modified flag is
    // the starting point for noticing later changes.
    const bool blocked = mmTNS->blockSignals(true);
    mmTNS->setPlainText(lines.join(QLatin1Char('\n')));
    mmTNS->document()->setModified(false);
    mmTNS->blockSignals(blocked);
    btnTnsSave->setEnabled(false);
}

// The text goes to a new file first and takes the file's name only after the old file
// was moved to its backup, so that a failed write never leaves half a file behind.
void TfrmDatabaseInfo::SaveTns()
{
    if (TnsNamesPath.isEmpty()) return;
    if (!confirm(this, QStringLiteral("「%1」を保存します。よろしいですか？").arg(TnsNamesPath))) return;
    // The new file lies in the same folder as the old one, so the final rename does not have to
    // cross drives.
    const QString temp = TnsNamesPath + QStringLiteral(".new");
    try {
        zelvar::platform::saveSjisLines(temp, mmTNS->toPlainText().split(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        QFile::remove(temp);
        ShowMsg(QString::fromUtf8(e.what()), 2);
        return;
    }
    // QFile::rename does not overwrite an existing file, so the old one must be out of the way
    // first. If it cannot be moved, the new file is removed and the save ends; where no old file
    // exists this step is skipped.
    if (QFileInfo::exists(TnsNamesPath) && !RenameToBackup(TnsNamesPath)) {
        QFile::remove(temp);
        return;
    }
    if (!QFile::rename(temp, TnsNamesPath)) {
        QFile::remove(temp);
        ShowMsg(QStringLiteral("「%1」を保存できませんでした。").arg(TnsNamesPath), 2);
        return;
    }
    // Reached only after a completed save. The earlier returns leave the text marked as modified,
    // so the button stays available for another try.
    mmTNS->document()->setModified(false);
    btnTnsSave->setEnabled(false);
}

// absolutePath drops the file name, so the desktop opens the folder and not the file itself.
void TfrmDatabaseInfo::OpenTnsFolder()
{
    if (TnsNamesPath.isEmpty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(TnsNamesPath).absolutePath()));
}

// Shows one banner per line and marks the page as filled.
void TfrmDatabaseInfo::ReadVersions()
{
    QStringList banners;
    GetVersionBanners(banners);
    mmVersion->setPlainText(banners.join(QLatin1Char('\n')));
    FVersionLoaded = true;
}
