#pragma once
// TfrmTabSpaceInfo: the administrator's window for the storage structures: tablespaces,
// rollback segments, data files (with their physical I/O) and directory objects, each on
// a page read when first shown and again on request. Usage columns draw a gauge through
// an item delegate, so nothing has to follow column resizes. The commands create, alter
// and drop these objects through the data module's actions and the storage dialogs.
#include "shell/BaseClassMDIForm.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

class TListViewEx;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelvar::dba {

// Paints a usage gauge: the rectangle teal, its used part fuchsia, the text in white
// (placed by the text flags, 2 pixels in from the sides) over both.
void paintUsageGauge(QPainter* painter, const QRect& rect, const QRect& used, const QString& text,
                     int textFlags);

// Draws the used percent kept in a cell (GaugeRole) as a teal bar with a fuchsia fill.
class UsageGaugeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int GaugeRole = Qt::UserRole + 7;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace zelvar::dba

class TfrmTabSpaceInfo : public TfrmBaseClassMDIForm {
public:
    explicit TfrmTabSpaceInfo(QWidget* owner = nullptr);
    ~TfrmTabSpaceInfo() override;

    QWidget* pnlButtons = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnNew = nullptr;
    QToolButton* btnCopyObject = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnEditObject = nullptr;
    QToolButton* btnEnd = nullptr;
    QToolButton* btnHelp = nullptr;
    QLabel* lblSize = nullptr;
    QComboBox* cmbSize = nullptr;
    QTabWidget* pcTabSpace = nullptr;
    TListViewEx* lvTblSpace = nullptr;
    TListViewEx* lvSegment = nullptr;
    TListViewEx* lvDataFile = nullptr;
    QSplitter* HSplitter1 = nullptr;
    TListViewEx* lvFileIO = nullptr;
    TListViewEx* lvDirectory = nullptr;
    QMenu* TableSpacePopup = nullptr;
    QMenu* SegmentPopup = nullptr;
    QMenu* DataFilePopup = nullptr;
    QMenu* DirectoryPopup = nullptr;
    QMenu* FileIOPopup = nullptr;

    // Page-loaded flags: tablespaces, rollback segments, data files, directories.
    bool FLoaded[4] = {false, false, false, false};
    // The statement of a drop.
    QStringList FStatements;

    void FormCreate();
    void FormDestroy();
    void LoadCurrentPage();
    void FillTablespaceList();
    void FillRollbackSegmentList();
    void FillDatafileList();
    bool LoadFileIoList();
    void LoadDirectoryList();
    void UpdateCommandButtons();
    void pcTabSpaceChange();
    void cmbSizeCloseUp();
    void btnRefreshClick();
    void btnNewClick();
    void btnCopyObjectClick();
    void btnEditObjectClick();
    void btnDeleteClick();
    void btnHelpClick();

    // The commands of the pop-up menus (on the current list's selected rows).
    void TablespaceOnline();
    void TablespaceOffline(int tag); // 1 NORMAL, 2 TEMPORARY, 3 IMMEDIATE, 4 FOR RECOVER
    void TablespaceReadOnly();
    void TablespaceWritable();
    void TablespaceCoalesce();
    void TablespaceBackup(int tag); // 1 begin, 2 end
    void AddDatafile();
    void AddRollbackSegment();
    void SegmentOnline(bool online);
    void SegmentShrink();
    void DatafileOnline(bool online);
    void DirectoryGrant();
    void CopyNames();
    void CopyDatafileNames();
    void CopyList(QTreeWidget* list);

    // The list of the current page.
    TListViewEx* CurrentList() const;
    // Builds the pop-up menu of the list for its selection (as shown on opening).
    void PreparePopup(QMenu* menu, TListViewEx* list);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& name, const QString& text, std::function<void()> run,
                     const QKeySequence& key = {}, bool changes = true);
    void openObjectDialog(const QString& mode);
    void dropSelected(const QString& head, int typeCode, const QString& tag, const QString& logText);
    QStringList selectedCaptions(TListViewEx* list) const;
    bool alterSelectedTablespaces(const QString& clause, bool stopAtFailure, const QString& onlyStatus = {});
    void fitDataFileList();
    bool FDestroyed = false;
};

// The open tablespace window, while there is one.
extern TfrmTabSpaceInfo* frmTabSpaceInfo;

namespace zelvar::dba {
void registerTabSpaceInfoWindow();
} // namespace zelvar::dba
