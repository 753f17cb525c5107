// The high-water mark view.
#include "dba/UnusedSpace.h"

#include "components/ListViewEx.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Shows how much of a segment's allocated space lies below its high-water mark. The constructor
// only lays out the widgets; the first show turns the figures in FInfo into texts, a gauge and a
// marker, and then reads the tablespace and its data files from the database. Gauge and marker are
// computed from the same two block counts by two static functions, and the marker is placed again
// on every resize. The figures do not depend on the queries, so they stay visible when a query
// fails.
QString grouped(double value)
{
    // The value is rounded to a whole number and grouped in the English way whatever the system
    // locale: 1234567.5 gives 1,234,568.
    return QLocale(QLocale::English).toString(qint64(std::llround(value)));
}

// The object name lets a label be looked up by name; the right alignment keeps the digits of
// stacked figures in line.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    return l;
}

} // namespace

// Builds the window without data. The owner and segment name are added to the title in showEvent,
// when they are known.
TfrmUnusedSpace::TfrmUnusedSpace(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUnusedSpace"));
    setWindowTitle(QStringLiteral("ハイウォータ・マークの表示 - "));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("ハイウォータ・マーク（ＨＷＭ：高水位標）の表示"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    for (const char* text :
         {"ハイウォータ・マークとは、テーブル･インデックス･クラスタに割当てられたブロックの中で、今までデータ"
          "が挿入されたことが",
          "ある最後尾のブロックです｡",
          "ハイウォータ・マークが高いと、パフォーマンス低下やディスク容量不足に陥る可能性があります。"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), this));

    gbxSegment = new QGroupBox(QStringLiteral(" セグメント情報 "), this);
    auto* seg = new QGridLayout(gbxSegment);
    HwmGauge = new QProgressBar(gbxSegment);
    HwmGauge->setObjectName(QStringLiteral("HwmGauge"));
    // The gauge counts in percent, matching the result of UsedPercent.
    HwmGauge->setRange(0, 100);
    HwmGauge->setTextVisible(true);
    HwmGauge->setFixedHeight(22);
    HwmGauge->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid gray; background: white; text-align: "
                       "center; } QProgressBar::chunk { background: fuchsia; }"));
    seg->addWidget(HwmGauge, 0, 0, 1, 4);
    // the marker is placed by hand under the gauge; the row keeps its room
    auto* markerRoom = new QWidget(gbxSegment);
    markerRoom->setFixedHeight(18);
    seg->addWidget(markerRoom, 1, 0, 1, 4);
    lblHWM = new QLabel(QStringLiteral("▲(HWM)"), gbxSegment);
    lblHWM->setObjectName(QStringLiteral("lblHWM"));
    lblHWM->setStyleSheet(QStringLiteral("color: fuchsia;"));
    // The marker is in no layout, so nothing else gives it a size. Its width is needed for the
    // margin just below.
    lblHWM->adjustSize();
    // room on the right for the marker when the mark is at the gauge's end
    {
        const QMargins m = seg->contentsMargins();
        // At 100 percent the marker starts near the right end of the gauge and its text runs on
        // beyond it. A right margin at least as wide as the label keeps it inside the group box; a
        // larger existing margin is kept.
        seg->setContentsMargins(m.left(), m.top(), std::max(m.right(), lblHWM->width()), m.bottom());
    }
    lblTotal_Blocks = valueLabel(gbxSegment, "lblTotal_Blocks");
    lblTotal_Bytes = valueLabel(gbxSegment, "lblTotal_Bytes");
    lblUsed_Blocks = valueLabel(gbxSegment, "lblUsed_Blocks");
    lblUsed_Bytes = valueLabel(gbxSegment, "lblUsed_Bytes");
    lblUnused_Blocks = valueLabel(gbxSegment, "lblUnused_Blocks");
    lblUnused_Bytes = valueLabel(gbxSegment, "lblUnused_Bytes");
    const std::tuple<const char*, QLabel*, QLabel*> rows[] = {
        {"総ブロック数：", lblTotal_Blocks, lblTotal_Bytes},
        {"使用ブロック数：", lblUsed_Blocks, lblUsed_Bytes},
        {"未使用ブロック数：", lblUnused_Blocks, lblUnused_Bytes}};
    // Rows 0 and 1 hold the gauge and the room for the marker, so the figures begin in row 2.
    int r = 2;
    for (const auto& [caption, blocks, bytes] : rows) {
        seg->addWidget(new QLabel(QString::fromUtf8(caption), gbxSegment), r, 0);
        seg->addWidget(blocks, r, 1);
        seg->addWidget(bytes, r, 2);
        ++r;
    }
    seg->setColumnStretch(3, 1);
    layout->addWidget(gbxSegment);

    auto* gbxExtent = new QGroupBox(QStringLiteral(" ハイウォータ・マークを持つエクステントの情報 "), this);
    auto* ext = new QHBoxLayout(gbxExtent);
    LblLast_Used_Extent_File_Id = valueLabel(gbxExtent, "LblLast_Used_Extent_File_Id");
    lblLast_Used_Extentblock_id = valueLabel(gbxExtent, "lblLast_Used_Extentblock_id");
    lblLast_Used_block = valueLabel(gbxExtent, "lblLast_Used_block");
    const std::pair<const char*, QLabel*> extRows[] = {{"ファイルＩＤ：", LblLast_Used_Extent_File_Id},
                                                       {"開始ブロックＩＤ：", lblLast_Used_Extentblock_id},
                                                       {"ブロック番号：", lblLast_Used_block}};
    for (const auto& [caption, label] : extRows) {
        ext->addWidget(new QLabel(QString::fromUtf8(caption), gbxExtent));
        label->setMinimumWidth(60);
        ext->addWidget(label);
        ext->addSpacing(12);
    }
    ext->addStretch(1);
    layout->addWidget(gbxExtent);

    auto* gbxFiles = new QGroupBox(QStringLiteral(" データファイル情報 "), this);
    auto* files = new QVBoxLayout(gbxFiles);
    auto* tsRow = new QHBoxLayout;
    tsRow->addWidget(new QLabel(QStringLiteral("表領域名："), gbxFiles));
    OutTblSpace = new QLineEdit(gbxFiles);
    OutTblSpace->setObjectName(QStringLiteral("OutTblSpace"));
    OutTblSpace->setReadOnly(true);
    tsRow->addWidget(OutTblSpace, 1);
    files->addLayout(tsRow);
    lvDataFile = new TListViewEx(gbxFiles);
    lvDataFile->setObjectName(QStringLiteral("lvDataFile"));
    lvDataFile->setHeaderLabels(
        {QStringLiteral("ファイル名"), QStringLiteral("サイズ (MB)"), QStringLiteral("最大値 (MB)")});
    lvDataFile->setRootIsDecorated(false);
    lvDataFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDataFile->setColumnWidth(0, 330);
    lvDataFile->setColumnWidth(1, 90);
    lvDataFile->setMinimumHeight(90);
    files->addWidget(lvDataFile);
    layout->addWidget(gbxFiles, 1);

    auto* buttons = new QHBoxLayout;
    btnFragment = new QPushButton(QStringLiteral("断片化状況の表示(&F)..."), this);
    btnFragment->setObjectName(QStringLiteral("btnFragment"));
    btnTableSpace = new QPushButton(QStringLiteral("表領域の詳細表示(&P)..."), this);
    btnTableSpace->setObjectName(QStringLiteral("btnTableSpace"));
    btnClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnFragment);
    buttons->addWidget(btnTableSpace);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    resize(720, 560);

    zelvar::shell::bindCommandTargets(btnFragment, {QStringLiteral("TfrmFragment")});
    zelvar::shell::bindCommandTargets(btnTableSpace, {QStringLiteral("TfrmCreateTabSpace")});
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    // The tablespace help, which covers the space views.
    connect(btnHelp, &QPushButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 100); });
    connect(btnFragment, &QPushButton::clicked, this, [this] {
        // The members are read at the click, not when the button is connected, so values set after
        // construction are used.
        if (frmMain) frmMain->ShowFragmentation(FOwner, FSegmentName, false, FObjectType);
    });
    connect(btnTableSpace, &QPushButton::clicked, this, [this] {
        const zelvar::shell::WindowClass* c =
            zelvar::shell::findWindowClass(QStringLiteral("TfrmCreateTabSpace"));
        // Without a registered window class, or one that cannot be shown modally, the button does
        // nothing.
        if (!c || !c->showModal) return;
        zelvar::shell::WindowArgs args;
        args.owner = this;
        args.mode = QStringLiteral("E");
        args.objectOwner = CurrentUser;
        // The name comes from the field that LoadDataFiles fills, so it is empty if the tablespace
        // could not be determined.
        args.objectName = OutTblSpace->text();
        args.text = CurrentServer;
        c->showModal(args);
    });
}

// Share of the blocks below the mark as a whole percentage: 1000 blocks with 250 unused give 75. A
// total of zero or less gives 0, which also avoids a division by zero.
int TfrmUnusedSpace::UsedPercent(double TotalBlocks, double UnusedBlocks)
{
    if (TotalBlocks <= 0) return 0;
    // Rounds to the nearest percent, so 1000 blocks with 1 unused already show 100.
    return int(std::llround((TotalBlocks - UnusedBlocks) * 100.0 / TotalBlocks));
}

// Works with the unrounded share, so the marker can be finer than the percent steps of the gauge.
// A gauge at 10 with width 400, 1000 blocks and 250 unused give 10 + 300 - 7 = 303.
int TfrmUnusedSpace::MarkerLeft(int GaugeLeft, int GaugeWidth, double TotalBlocks, double UnusedBlocks)
{
    const double share = TotalBlocks > 0 ? (TotalBlocks - UnusedBlocks) / TotalBlocks : 0.0;
    return GaugeLeft + int(std::llround(share * GaugeWidth)) - 7;
}

// Fills the window on the first show only. The figures come before the queries, so they are set
// even if the database then reports an error.
void TfrmUnusedSpace::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    setWindowTitle(QStringLiteral("ハイウォータ・マークの表示 - ") + FOwner + QLatin1Char('.') +
                   FSegmentName);
    ShowFigures();
    // An error here is shown to the user and goes no further, since an exception should not pass
    // through Qt's event handling. The marker is still placed afterwards.
    try {
        LoadDataFiles();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    PlaceMarker();
}

// The gauge changes its width with the window, and the marker, being outside the layout, has to be
// moved after it.
void TfrmUnusedSpace::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceMarker();
}

// Writes the figures from FInfo into the labels. The used values are not delivered but computed as
// total minus unused, for blocks and bytes alike.
void TfrmUnusedSpace::ShowFigures()
{
    const double used = FInfo.TotalBlocks - FInfo.UnusedBlocks;
    HwmGauge->setValue(UsedPercent(FInfo.TotalBlocks, FInfo.UnusedBlocks));
    lblTotal_Blocks->setText(grouped(FInfo.TotalBlocks));
    lblUsed_Blocks->setText(grouped(used));
    lblUnused_Blocks->setText(grouped(FInfo.UnusedBlocks));
    // Whole kilobytes are cut off, not rounded: 1536 bytes give (1 KB). For that reason used and
    // unused can add up to one less than the total.
    auto kb = [](double bytes) { return QStringLiteral("(%1 KB)").arg(grouped(std::floor(bytes / 1024))); };
    lblTotal_Bytes->setText(kb(FInfo.TotalBytes));
    lblUsed_Bytes->setText(kb(FInfo.TotalBytes - FInfo.UnusedBytes));
    lblUnused_Bytes->setText(kb(FInfo.UnusedBytes));
    // File and block numbers are identifiers and are written without grouping, unlike the counts.
    LblLast_Used_Extent_File_Id->setText(QString::number(qint64(FInfo.LastUsedExtentFileId)));
    lblLast_Used_Extentblock_id->setText(QString::number(qint64(FInfo.LastUsedExtentBlockId)));
    lblLast_Used_block->setText(grouped(FInfo.LastUsedBlock));
}

// Gauge and marker have the same parent, the group box, so the geometry of one can be used for the
// other without converting coordinates.
void TfrmUnusedSpace::PlaceMarker()
{
    if (!lblHWM || !HwmGauge) return;
    const QRect gauge = HwmGauge->geometry();
    lblHWM->move(MarkerLeft(gauge.left(), gauge.width(), FInfo.TotalBlocks, FInfo.UnusedBlocks),
                 gauge.bottom() + 2);
    // Keeps the marker above the empty widget that reserves the row and would otherwise be able to
    // cover it.
    lblHWM->raise();
}

// Works in two steps with different error handling. A failed tablespace lookup leaves the method
// and is shown by showEvent; a failed query for the files is only logged, and the list stays as
// far as it was filled.
void TfrmUnusedSpace::LoadDataFiles()
{
    QString tablespace;
    // a database error is logged by the reader and reaches the caller's error display
    GetSegmentTablespace(FOwner, FSegmentName, FObjectType, tablespace);
    OutTblSpace->setText(tablespace);
    lvDataFile->clear();
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        q->SQL.SetText(
            QStringLiteral("/* Zelvar */ SELECT FILE_NAME,TABLESPACE_NAME,BYTES,\r\n"
                           "MAXBYTES FROM SYS.DBA_DATA_FILES WHERE TABLESPACE_NAME=:TABLESPACE_NAME"));
        // The name is bound as a parameter, so it needs no quoting within the statement.
        q->ParamByName(QStringLiteral("TABLESPACE_NAME"))->SetAsString(tablespace);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // The list is given as parent and owns the item, so clear() deletes the rows of an
            // earlier load.
            auto* item = new QTreeWidgetItem(
                lvDataFile, {q->FieldByName(QStringLiteral("FILE_NAME"))->AsString(),
                             grouped(q->FieldByName(QStringLiteral("BYTES"))->AsFloat() / 1024 / 1024),
                             grouped(q->FieldByName(QStringLiteral("MAXBYTES"))->AsFloat() / 1024 / 1024)});
            item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const EDatabaseError& e) {
        // Caught here so that the tablespace name already displayed stands without an error box,
        // and the grid lines below are still applied.
        WriteEventLog(2, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ情報取得(SELECT)"), e.Message());
    }
    if (OptShowGridLines)
        lvDataFile->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
}
