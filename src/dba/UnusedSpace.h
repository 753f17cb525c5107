#pragma once
// TfrmUnusedSpace: the modal dialog that shows the high-water mark of one table, index
// or cluster: its total, used and unused blocks as the space package reports them, a gauge
// of the used share with a marker under the mark, the last used extent and block, and the
// data files of the segment's tablespace.
#include "core/StorageAdmin.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TListViewEx;

class TfrmUnusedSpace : public QDialog {
public:
    explicit TfrmUnusedSpace(QWidget* owner = nullptr);

    void SetOwnerName(const QString& Owner) { FOwner = Owner; }
    void SetObjectName(const QString& Name) { FSegmentName = Name; }
    void SetObjectType(int Type) { FObjectType = Type; }
    // The figures to show (the openers read them with GetUnusedSpace before the show).
    void SetUnusedSpace(const TUnusedSpaceInfo& Info) { FInfo = Info; }

    QGroupBox* gbxSegment = nullptr;
    QProgressBar* HwmGauge = nullptr;
    QLabel* lblHWM = nullptr;
    QLabel *lblTotal_Blocks = nullptr, *lblTotal_Bytes = nullptr, *lblUsed_Blocks = nullptr,
           *lblUsed_Bytes = nullptr, *lblUnused_Blocks = nullptr, *lblUnused_Bytes = nullptr;
    QLabel *LblLast_Used_Extent_File_Id = nullptr, *lblLast_Used_Extentblock_id = nullptr,
           *lblLast_Used_block = nullptr;
    QLineEdit* OutTblSpace = nullptr;
    TListViewEx* lvDataFile = nullptr;
    QPushButton *btnFragment = nullptr, *btnTableSpace = nullptr, *btnClose = nullptr, *btnHelp = nullptr;

    // The used share in percent, rounded; 0 for a segment without blocks.
    static int UsedPercent(double TotalBlocks, double UnusedBlocks);
    // Where the marker's left edge goes: the gauge's left edge plus the used share of its
    // width, less the half width of the marker's tip.
    static int MarkerLeft(int GaugeLeft, int GaugeWidth, double TotalBlocks, double UnusedBlocks);
    void ShowFigures();
    void LoadDataFiles();
    void PlaceMarker();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString FOwner, FSegmentName;
    int FObjectType = 0;
    TUnusedSpaceInfo FInfo;
    bool FShown = false;
};
