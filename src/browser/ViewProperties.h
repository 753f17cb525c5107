#pragma once
// TfrmPropertieView ("ビューのプロパティ"): one view's dictionary information and columns,
// its query text, its object grants (read on the first visit of their page) and the
// execution plan of its query, with grant and revoke, the DDL script output and the
// table definition workbook output. registerViewPropertiesDialog() installs it as the main
// window's view property dialog.
#include "browser/TablePropertiesShared.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TEditorEx;
class TTreeList;

namespace zelvar::browser {
void registerViewPropertiesDialog();
// Whether a view's plan is explained in the property window: only when the logon user
// owns the view, so that the names of its query resolve as they do in the view.
bool viewPlanShown(const QString& logonUser, const QString& viewOwner);
} // namespace zelvar::browser

class TfrmPropertieView : public QDialog {
public:
    explicit TfrmPropertieView(QWidget* owner);
    ~TfrmPropertieView() override;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& name) { FObjectName = name; }

    QTabWidget* pcPropertie;
    QWidget *tabWhole, *tabText, *tabGrant, *tabExplan;
    QLabel *lblObjectName, *lblComments, *lblOwner, *lblCreate, *lblUpdate, *lblCountTitle, *lblCount;
    QTreeWidget *lvTableDef, *lvGrant;
    TEditorEx* SQLText;
    TTreeList* tlExplan;
    QPushButton* btnGrant;
    QToolButton* btnScript;
    QPushButton *btnDefOutput, *btnCancel, *btnHelp;
    QMenu *ColumnListPopup, *EditorPopup, *RevokePopup, *DefOutputPopup, *ExplanPlanPopup;
    QAction *ColumnCopy1, *Copy2, *ListCopy2, *Copy1, *SelectAll1, *Option1, *Revoke1;
    QAction *OutputDisplay1, *OutputClipboard1, *OutputPrint1, *OutputFile1, *SaveExplan1, *Property1;

    QString FOwnerName;
    QString FObjectName;
    QList<TExplainRow> FExplainRows;
    bool FGrantLoaded = false;
    QString FLastPlanFile;

    void FormShow();
    void pcPropertieChange();
    bool LoadGrants();
    void ExplanPlanPopupPopup();
    void SaveExplan1Click();
    void btnGrantClick();
    QStringList ViewScript() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildMenus();
    bool FShown = false;
};
