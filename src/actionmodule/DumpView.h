#pragma once
// The dump list window: scans a classic export dump each time it is activated (and on
// refresh) and lists the users or the tables found in it for a multiple selection.
#include "actionmodule/DumpInfo.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QToolButton;

namespace zelvar::dumpkit {

class TfrmExpView : public QDialog {
public:
    // AMode 0 lists the tables, 1 the users.
    TfrmExpView(QWidget* AOwner, const QString& AFile, int AMode);

    // The scan of the dump into the list (activation and btnRefresh).
    void ScanDump();
    // The selected entries in the list's order.
    QStringList SelectedEntries() const;
    void CopyToClipboard();
    void SelectAll();

    QString FileName;
    int ListMode = 0;
    QString ModeWord;
    bool Cancelled = false;
    TDumpInfo DumpInfo;

    QToolButton *btnClose = nullptr, *btnSelect = nullptr, *btnCancel = nullptr, *btnRefresh = nullptr;
    QListWidget* lbxObjects = nullptr;
    QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *Copy1 = nullptr, *SelectAll1 = nullptr;

    bool scanning() const { return scanning_; }

protected:
    bool event(QEvent* e) override;
    // Keeps the list's selection on a right click (the pop-up acts on the selection).
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void selectionChanged();
    void popupAboutToShow();
    void entryFound(bool& abort);

    bool scanning_ = false;
    bool scanQueued_ = false;
};

} // namespace zelvar::dumpkit
