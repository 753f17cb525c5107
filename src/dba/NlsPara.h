#pragma once
// TfrmNlsPara: the national-language settings of the session, the instance and the
// database in one list, grouped under "Session", "Instance" and "Database". It only reads.
#include "shell/BaseClassMDIForm.h"

class QAction;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeWidgetItem;
class TListViewEx;

class TfrmNlsPara : public TfrmBaseClassMDIForm {
public:
    explicit TfrmNlsPara(QWidget* owner = nullptr);
    ~TfrmNlsPara() override;

    QToolButton* btnRefresh;
    QToolButton* btnEnd;
    TListViewEx* lvNlsPara;
    QStatusBar* StatusBar;
    QMenu* NlsParaPopup;
    QAction *mnRefresh, *mnSelectAll, *mnCopyParameter, *mnCopyList, *mnHelp;

    // Empties the list and reads the three sources again, stopping at the first that fails.
    void ReadParameters();
    // The header row of a group (0 session, 1 instance, 2 database).
    QTreeWidgetItem* Group(int kind) const;
    void UpdateSelectionCount();
    void PreparePopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    bool FDestroyed = false;
};
