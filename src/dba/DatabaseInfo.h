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

    QTabWidget* pcDatabaseInfo = nullptr;
    QToolButton* btnEnd = nullptr;
    // memory
    QChartView* Chart1 = nullptr;
    QPieSeries* Series1 = nullptr;
    QLabel *lblASMM = nullptr, *lblDbBuffer = nullptr, *lblLC = nullptr, *lblDC = nullptr, *lblDBC = nullptr;
    QPushButton *btnASMM = nullptr, *btnRefreshCash = nullptr, *btnHint = nullptr, *btnFlushPool = nullptr,
                *btnTableSpace = nullptr;
    QLabel *lblFixedSize1 = nullptr, *lblFixedSize2 = nullptr, *lblVariableSize1 = nullptr,
           *lblVariableSize2 = nullptr, *lblDatabaseBuffers1 = nullptr, *lblDatabaseBuffers2 = nullptr,
           *lblRedoBuffers1 = nullptr, *lblRedoBuffers2 = nullptr, *lblLargePool1 = nullptr,
           *lblLargePool2 = nullptr, *lblJavaPool1 = nullptr, *lblJavaPool2 = nullptr,
           *lblStreamsPool1 = nullptr, *lblStreamsPool2 = nullptr, *lblSharedPoolFree1 = nullptr,
           *lblLargePoolFree1 = nullptr, *lblJavaPoolFree1 = nullptr, *lblStreamsPoolFree1 = nullptr,
           *lblSGA1 = nullptr, *lblSGA2 = nullptr;
    QLabel *lblDiskSort = nullptr, *lblMemorySort = nullptr, *lblSortRatio = nullptr, *lblHint = nullptr;
    TPopupPanel* HintPopup = nullptr;
    // statistics
    TListViewEx* lvStatistics = nullptr;
    QCheckBox* cbZeroValue = nullptr;
    // parameters
    TListViewEx* lvParameter = nullptr;
    QComboBox* cmbFilter = nullptr;
    QToolButton* btnFilter = nullptr;
    // REDO logs
    QTabWidget* pcREDOlog = nullptr;
    QTreeWidget* LogGroupTree = nullptr;
    TListViewEx* lvREDOLogFile = nullptr;
    QComboBox* cmbSize = nullptr;
    QComboBox* cmbLogSwitchDay = nullptr;
    TListViewEx* lvLogSwitch = nullptr;
    // TNS and versions
    QPlainTextEdit* mmTNS = nullptr;
    QPushButton *btnOpenDir = nullptr, *btnTnsSave = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QPlainTextEdit* mmVersion = nullptr;

    // the lists' pop-up menu and its items
    QMenu* DBInfoPopup = nullptr;
    QAction *mnRefresh = nullptr, *mnCopyParameter = nullptr, *mnChangeParameter = nullptr,
            *mnChangeSystem = nullptr, *mnChangeSession = nullptr, *mnAddMember = nullptr,
            *mnDropMember = nullptr, *mnSelectAll = nullptr, *mnCopyList = nullptr, *mnHelp = nullptr;
    QMenu* mnChangeParameterMenu = nullptr;
    QMenu* LogGroupTreePopup = nullptr;
    QAction *mnTreeRefresh = nullptr, *mnAddGroup = nullptr, *mnDropGroup = nullptr, *mnCheckpoint = nullptr,
            *mnSwitchLog = nullptr;
    QMenu* LogSwitchPopup = nullptr;
    QAction *mnSwitchDetails = nullptr, *mnSwitchSelectAll = nullptr, *mnSwitchCopy = nullptr,
            *mnSwitchRefresh = nullptr, *mnSwitchHelp = nullptr;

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
