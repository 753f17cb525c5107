#pragma once
// TfrmObjectWatch: health analyses of the logon user's schema and of the instance. A
// tree of themes chooses the analysis; the right side shows its title, note and result
// list, with commands on the listed objects (statistics, index rebuild and usage
// monitoring, recompiling, keeping in the shared pool, opening the object elsewhere).
#include "shell/BaseClassMDIForm.h"

#include <QList>
#include <QString>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListViewEx;

// One segment of the extents page.
// (named apart from the extent viewer's record of the same kind, which holds other fields)
struct TWatchExtentsInfo {
    QString SegmentName;
    QString SegmentType;
    double Bytes = 0;
    double Extents = 0;
    double MaxExtents = 0;
};

// One stored program of the library cache page.
struct TCacheInfo {
    QString Owner;
    QString Name;
    QString Type;
    double SharableMem = 0;
    int Loads = 0;
    int Locks = 0;
    int Pins = 0;
    QString Kept;
};

class TfrmObjectWatch : public TfrmBaseClassMDIForm {
public:
    explicit TfrmObjectWatch(QWidget* owner = nullptr);
    ~TfrmObjectWatch() override;

    QToolButton* btnRefresh = nullptr;
    QToolButton* btnEnd = nullptr;
    QTreeWidget* HintTree = nullptr;
    QSplitter* HSplit = nullptr;
    QLabel* lblTitl = nullptr;
    QLabel* lblNote = nullptr;
    QStackedWidget* pcValue = nullptr;
    std::array<TListViewEx*, 12> lvAnalyze{}; // 1 to 11
    QComboBox* cmbObjectType = nullptr;
    QComboBox* cmbSize1 = nullptr;
    QComboBox* cmbSize2 = nullptr;
    QComboBox* cmbUsed = nullptr;
    QMenu* ListViewPopup = nullptr;

    // The page shown (1 to 11; 0 while no theme is chosen) and its list.
    int ActivePage() const { return FActivePage; }
    TListViewEx* ActiveList() const { return lvAnalyze[size_t(FActivePage)]; }
    // Chooses a theme by its caption (false when the tree has none); resets the view
    // for a node that is not a theme.
    bool ChooseTheme(const QString& caption);
    void SelectNode(QTreeWidgetItem* node);
    // Runs the analysis of a page (1 to 11) and shows it.
    void RunAnalysis(int page);
    void RefreshPage();
    const QList<TWatchExtentsInfo>& ExtentList() const { return FExtents; }
    const QList<TCacheInfo>& CacheList() const { return FCache; }

    // The pop-up of the shown page, its items set for the selection.
    void PreparePopup();
    QAction* PopupItem(const QString& text) const;
    // The commands (public for the tests that drive the window as a user would).
    void DeleteStatisticsSelected();
    void GatherStatisticsSelected();
    void RebuildSelected();
    void MonitorSelected(bool on);
    void CompileSelected();
    void KeepSelected(bool keep);
    void OpenRowData(bool fetchAll);
    void ShowRowColumns();
    void ShowRowProperties();
    void ShowRowUnusedSpace();
    void ShowRowFragmentation();
    void OpenRowProgram();
    void OpenCachedObjects();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildTree();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void ResetView();
    QList<QTreeWidgetItem*> SelectedRows() const;
    bool RowObject(const QTreeWidgetItem* row, QString& owner, QString& name) const;
    bool RefuseReadOnly() const;
    void FillExtentList();
    void FillCacheList();

    // the analyses (ObjectWatchPages.cpp)
    void AnalyzeWasteful();
    void AnalyzeStatistics();
    void AnalyzeNoIndex();
    void AnalyzeIndexColumns();
    void AnalyzeInvalid();
    void AnalyzeResources();
    void AnalyzeHighWater();
    void AnalyzeExtents();
    void AnalyzeCacheAdvice();
    void AnalyzeCachedPrograms();
    void AnalyzeIndexUsage();

    int FActivePage = 0;
    bool FShown = false;
    QString FOwner;
    QString FObjectName;
    int FObjectType = -1;
    QList<TWatchExtentsInfo> FExtents;
    QList<TCacheInfo> FCache;
};

// The one open object watch window, or nullptr.
extern TfrmObjectWatch* frmObjectWatch;

namespace zelvar::dba {

// The theme captions in tree order and the page each runs.
struct WatchTheme {
    const char* caption;
    int page;
};
extern const WatchTheme kWatchThemes[11];

// Registers TfrmObjectWatch with the window openers (the tool menu's object watch).
void registerObjectWatchWindow();

} // namespace zelvar::dba
