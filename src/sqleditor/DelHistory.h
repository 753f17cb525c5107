#pragma once
// TfrmDelHistory: removes entries from a copy of a recent-files list. The caller takes
// the edited copy back after the dialog closes, whatever closed it.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmDelHistory : public QDialog {
public:
    TfrmDelHistory(QWidget* owner, const QStringList& history);

    QListWidget* lbHistory;
    QPlainTextEdit* mmHistory;
    QPushButton* btnDelItem;
    QPushButton* btnDelAllItem;
    QPushButton* btnClose;
    QPushButton* btnHelp;

    // The edited copy.
    const QStringList& GetHistoryList() const { return FHistory; }
    // Both delete buttons: tag 1 deletes the ticked items, tag 2 ticks every item first.
    void btnDelItemClick(int tag);

private:
    void fillList();
    QStringList FHistory;
};
