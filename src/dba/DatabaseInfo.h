#pragma once
// TfrmDatabaseInfo: the administrator's window on the instance as a whole. Its pages show
// the memory areas of the SGA as a pie chart with the cache hit ratios and the sort
// figures, the system statistics with their increase since the previous read, the
// initialization parameters (changed for the system or the session), the redo log groups
// and members with the log switches per day, the client's tnsnames file and the server's
// version banners. A page is read when first shown and again on request.
#include "shell/BaseClassMDIForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListViewEx;
class TPopupPanel;
class QChart;
class QChartView;
class QPieSeries;

class TfrmDatabaseInfo : public TfrmBaseClassMDIForm {
public:
    explicit TfrmDatabaseInfo(QWidget* owner = nullptr);
    ~TfrmDatabaseInfo() override;

    // page indexes of pcDatabaseInfo
    enum Page { MemoryPage, StatisticsPage, ParameterPage, RedoPage, TnsPage, VersionPage };

    QTabWidget* pcDatabaseInfo;
    QToolButton* btnEnd;
    // memory
    QChartView* Chart1;
    QPieSeries* Series1;
    QLabel *lblASMM, *lblDbBuffer, *lblLC, *lblDC, *lblDBC;
    QPushButton *btnASMM, *btnRefreshCash, *btnHint, *btnFlushPool, *btnTableSpace;
    QLabel *lblFixedSize1, *lblFixedSize2, *lblVariableSize1, *lblVariableSize2, *lblDatabaseBuffers1,
        *lblDatabaseBuffers2, *lblRedoBuffers1, *lblRedoBuffers2, *lblLargePool1, *lblLargePool2,
        *lblJavaPool1, *lblJavaPool2, *lblStreamsPool1, *lblStreamsPool2, *lblSharedPoolFree1,
        *lblLargePoolFree1, *lblJavaPoolFree1, *lblStreamsPoolFree1, *lblSGA1, *lblSGA2;
    QLabel *lblDiskSort, *lblMemorySort, *lblSortRatio, *lblHint;
    TPopupPanel* HintPopup;
    // statistics
    TListViewEx* lvStatistics;
    QCheckBox* cbZeroValue;
    // parameters
    TListViewEx* lvParameter;
    QComboBox* cmbFilter;
    QToolButton* btnFilter;
    // REDO logs
    QTabWidget* pcREDOlog;
    QTreeWidget* LogGroupTree;
    TListViewEx* lvREDOLogFile;
    QComboBox* cmbSize;
    QComboBox* cmbLogSwitchDay;
    TListViewEx* lvLogSwitch;
    // TNS and versions
    QPlainTextEdit* mmTNS;
    QPushButton *btnOpenDir, *btnTnsSave;
    QCheckBox* cbReadOnly;
    QPlainTextEdit* mmVersion;

    // the lists' pop-up menu and its items
    QMenu* DBInfoPopup;
    QAction *mnRefresh, *mnCopyParameter, *mnChangeParameter, *mnChangeSystem, *mnChangeSession, *mnAddMember,
        *mnDropMember, *mnSelectAll, *mnCopyList, *mnHelp;
    QMenu* mnChangeParameterMenu;
    QMenu* LogGroupTreePopup;
    QAction *mnTreeRefresh, *mnAddGroup, *mnDropGroup, *mnCheckpoint, *mnSwitchLog;
    QMenu* LogSwitchPopup;
    QAction *mnSwitchDetails, *mnSwitchSelectAll, *mnSwitchCopy, *mnSwitchRefresh, *mnSwitchHelp;

    // Shows a page: reads it when its loaded flag is clear.
    void ShowPage(int page);
    // Clears the current page's loaded flag and shows it again (F5).
    void RefreshCurrentPage();
    void ReadSga();
    void ReadHitRatios();
    void ReadSorts();
    void ReadStatistics();
    void ReadParameters(const QString& filter);
    // btnFilter / Enter in cmbFilter: reads with the text and remembers it.
    void FilterParameters();
    void RememberFilter(const QString& text);
    void ClearFilterHistory();
    // tag 1 system, 2 session
    void ChangeParameter(int tag);
    void RebuildLogGroupTree();
    void FillRedoList();
    void ReadLogSwitches();
    void ShowLogSwitchDetails();
    void AddLogGroup();
    void DropLogGroup();
    void AddLogMember();
    void DropLogMember();
    void ForceCheckpoint();
    void ForceLogSwitch();
    void FlushSharedPool();
    void ShowSgaDetails();
    void LoadTns();
    void SaveTns();
    void OpenTnsFolder();
    void ReadVersions();
    // Hides the changing controls on a read-only logon.
    void ApplyReadOnly();
    // Sets the pop-up menu items for the current page's list.
    void PreparePopup();
    void PrepareLogSwitchPopup();

    bool FMemoryLoaded = false;
    bool FStatisticsLoaded = false;
    bool FParameterLoaded = false;
    bool FRedoLoaded = false;
    // Selecting a tree node marks the REDO page loaded; the log switches keep a flag of
    // their own so that rebuilding the tree does not leave them unread.
    bool FLogSwitchLoaded = false;
    bool FVersionLoaded = false;
    bool FFirstStatistics = true;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMemoryPage(QWidget* page);
    void buildListPages();
    void buildRedoPage(QWidget* page);
    void buildTnsPages();
    void buildMenus();
    TListViewEx* currentList() const;
    void FormCreate();
    void FormDestroy();
    bool FDropDownGuard = false;
    bool FFilling = false;
};

namespace zelvar::dba {
// Registers TfrmDatabaseInfo, TfrmNlsPara and the database information dialogs.
void registerDatabaseInfoWindows();
} // namespace zelvar::dba
