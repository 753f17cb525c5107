#pragma once
// The tables dialog TQBTablesForm ("テーブルの追加"): the owner's tables, views and
// synonyms from the dictionary loader's object cache, by tab and name filter, added
// to the query designer's diagram side by side.
#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class TfrmSQLEditor;

class TQBTablesForm : public QDialog {
    Q_OBJECT
public:
    // The objects of the owner are added to the editor's diagram.
    TQBTablesForm(TfrmSQLEditor* editor, const QString& owner);

    QString OwnerName;
    QTabBar* TabControl;
    QLabel* lblFilter;
    QLineEdit* edtFilter;
    QPushButton* btnFilter;
    QListWidget* QBTables;
    QPushButton* btnAdd;
    QPushButton* btnClose;
    QPushButton* btnHelp;

    // Fills the list for the current tab and the filter; an empty cache leaves it as
    // it is.
    void FillList();
    void FormShow();
    void TabControlChange();
    void btnFilterClick();
    void QBTablesClick();
    void btnAddClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectFirst();
    QPointer<TfrmSQLEditor> FEditor;
};

namespace zelvar::sqleditor {
// Runs the tables dialog modally for the current user's objects (AddTables1).
void showTablesDialog(TfrmSQLEditor* editor);
} // namespace zelvar::sqleditor
