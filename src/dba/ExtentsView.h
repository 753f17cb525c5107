#pragma once
// TfrmExtentsView: the tool window that searches the segments by object type, schema,
// tablespace and a lower bound of extents and lists them largest first with their
// storage figures; from a row it opens the fragmentation view or the table properties.
#include "shell/BaseClassMDIForm.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class TListViewEx;
class TNumberEdit;

// One segment found by the search.
struct TExtentsInfo {
    QString Object;
    QString Owner;
    QString Type;
    QString Tablespace;
    double TotalSize = 0;
    double InitialExtent = 0;
    double NextExtent = 0;
    int PctIncrease = 0;
    int Extents = 0;
    int MaxExtents = 0;
};

class TfrmExtentsView : public TfrmBaseClassMDIForm {
public:
    explicit TfrmExtentsView(QWidget* owner = nullptr);
    ~TfrmExtentsView() override;

    QToolButton* btnEnd = nullptr;
    QToolButton* btnHelp = nullptr;
    QLabel* lblSize = nullptr;
    QComboBox* cmbSize = nullptr;
    TListViewEx* lvExtentsView = nullptr;
    QGroupBox* grpbxSearchCondition = nullptr;
    QComboBox* cmbObjectType = nullptr;
    QComboBox* cmbTableSpace = nullptr;
    QComboBox* cmbSchema = nullptr;
    TNumberEdit* InpExtents = nullptr;
    QPushButton* btnReference = nullptr;
    QMenu* ExtentsViewPopup = nullptr;
    QAction *mFragment = nullptr, *mProperty = nullptr, *mSelectAll = nullptr, *mCopyList = nullptr,
            *mHelp = nullptr;

    // The search statement; an empty choice stands for the box's first item (no condition).
    static QStringList BuildSearchStatement(const QString& Type, const QString& Schema,
                                            const QString& Tablespace, const QString& Extents);
    void btnReferenceClick();
    void cmbSizeCloseUp();
    void RebuildList();
    void PreparePopup();
    void ShowFragmentation();
    void ShowProperties();
    const QList<TExtentsInfo>& Records() const { return FRecords; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    bool FDestroyed = false;
    QList<TExtentsInfo> FRecords;
    QStringList FStatement;
};

namespace zelvar::dba {
// Registers the rollback segment and directory dialogs, the tablespace move dialog, the
// extent viewer and the fragmentation and high-water mark views.
void registerSpaceViews();
} // namespace zelvar::dba
