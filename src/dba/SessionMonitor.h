#pragma once
// TfrmSessionInfo: the session monitor. The upper pages list the instance's sessions,
// the locks held, the objects accessed, the blocking locks and the rollback segments in
// use; the lower pages show the open cursors, statements, statistics, objects, session
// and process rows, wait events and current wait of the session selected above. Every
// page is read when it is shown and its data is not current; nothing re-reads on its own.
#include "core/InstanceReaders.h"
#include "shell/BaseClassMDIForm.h"

#include <QIcon>
#include <QList>
#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;
class TEditorEx;
namespace zelvar::shell {
class ReadOnlyEditorMenu;
}
class TListViewEx;
class TPopupPanel;

class TfrmSessionInfo : public TfrmBaseClassMDIForm {
public:
    explicit TfrmSessionInfo(QWidget* owner = nullptr);
    ~TfrmSessionInfo() override;

    // --- controls (names as the form has them) ---
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnEnd = nullptr;
    QToolButton* btnShowEditor = nullptr;
    QToolButton* btnKillSession = nullptr;
    QToolButton* btnTraceOn = nullptr;
    QToolButton* btnTraceOff = nullptr;
    QToolButton* btnExeFilter = nullptr;
    QCheckBox* cbBackground = nullptr;
    QCheckBox* cbInactive = nullptr;
    QTabWidget* pcSessionList = nullptr;
    QTabWidget* pcValue = nullptr;
    QSplitter* HSplitter = nullptr;
    TListViewEx* lvSession = nullptr;
    TListViewEx* lvLockInfo = nullptr;
    TListViewEx* lvAccess = nullptr;
    TListViewEx* lvBlocklock = nullptr;
    TListViewEx* lvRollbackSegment = nullptr;
    TListViewEx* lvCursor = nullptr;
    TListViewEx* lvSQLText = nullptr;
    TListViewEx* lvStatistics = nullptr;
    TListViewEx* lvUsedObjects = nullptr;
    TListViewEx* lvSessionInfo = nullptr;
    TListViewEx* lvProcessInfo = nullptr;
    TListViewEx* lvEventInfo = nullptr;
    TListViewEx* lvWaitInfo = nullptr;
    TEditorEx* SQLText = nullptr;
    // Copy, select all and options of the statement pane, and its double click.
    zelvar::shell::ReadOnlyEditorMenu* SQLTextMenu = nullptr;
    QSplitter* SQLSplitter = nullptr;
    QLineEdit* InpFilter = nullptr;
    QToolButton* btnFilter = nullptr;
    QCheckBox* cbinclude = nullptr;
    TPopupPanel* FilterPopup = nullptr;
    QCheckBox* cbUsesFilter = nullptr;
    QComboBox* cbFilter1 = nullptr;
    QComboBox* cbFilter2 = nullptr;
    QToolButton* btnExeFilter1 = nullptr;
    QMenu* DeletePopup = nullptr;
    QMenu* SessionPopup = nullptr;
    QMenu* ValuePopup = nullptr;
    // items of the menus
    QAction* miKill = nullptr; // "切断(&K)" (its sub-menu)
    QAction* miKillNow = nullptr;
    QAction* miKillAfter = nullptr;
    QAction* miTraceOn = nullptr;
    QAction* miTraceOff = nullptr;
    QAction* miTraceShow = nullptr;
    QAction* btnKillNow = nullptr; // the drop-down of btnKillSession
    QAction* btnKillAfter = nullptr;

    // The upper and lower lists by page index.
    TListViewEx* SessionList(int page) const;
    TListViewEx* ValueList(int page) const;
    TListViewEx* CurrentSessionList() const;

    // Reading (public for the tests that drive the window as a user would).
    void ShowSessionPage();
    void ShowDetailPage();
    void RefreshPages(); // F5, the refresh button, the two check boxes
    void ApplyFilter();  // "適用"
    void RememberSessionFilter();
    void ClearFilterHistory(); // "(Clear)" chosen
    // The commands of the session list.
    void KillSelected(bool immediate);
    void TraceSelected(bool on);
    void ShowTraceSelected();
    void SendToEditors();
    void UpdateSessionButtons();
    void PrepareSessionPopup();
    bool TraceAllowed() const { return FTraceAllowed; }
    bool FilterOn() const { return FFilterOn; }
    int FilterColumn() const { return FFilterColumn; }
    const QList<TSQLHistory>& Statements() const { return FStatements; }

    // The texts of the lock types and modes on the all-locks page (blocking false) or on
    // the blocking-lock page (true); other values as they are.
    static QString LockTypeText(const QString& type, bool blocking);
    static QString LockModeText(const QString& mode, bool blocking);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void SessionListChanged();
    void SqlTextRowChanged();
    bool SelectedSession(int& sid, int& serial) const;

    // the readers of the pages (SessionMonitorPages.cpp)
    void LoadSessionList();
    void LoadAllLocks();
    void LoadObjectAccess();
    void LoadBlockingLocks();
    void LoadRollbackUse();
    bool LoadOpenCursors(int sid);
    bool LoadSqlHistory(int sid);
    bool LoadSessionStatistics(int sid);
    bool LoadUsedObjects(int sid, bool include);
    bool LoadSessionRow(int sid, int serial);
    bool LoadProcessRow(int sid, int serial);
    bool LoadSessionEvents(int sid);
    bool LoadSessionWaits(int sid);
    bool ReadStatementText(int row, QString& text);

    std::array<bool, 5> FListLoaded{};
    std::array<bool, 8> FDetailLoaded{};
    bool FTraceAllowed = false;
    bool FFilterOn = false;
    int FFilterColumn = -1;
    bool FDroppedDown = false;
    bool FShown = false;
    QList<TSQLHistory> FStatements;
};

// The images of the session lists: 0 a session, 1 a killed one, 2 the program's own,
// 3 a statement, 4 a statistic.
QIcon SessionImage(int index);

// The one open session monitor, or nullptr.
extern TfrmSessionInfo* frmSessionInfo;

namespace zelvar::dba {

// Registers TfrmSessionInfo with the window openers (the DBA menu's session monitor).
void registerSessionMonitorWindow();

} // namespace zelvar::dba
