#pragma once
// The definition face of the table view (tabDefInfo): the object's columns and, in a
// page control below them, the properties tree of a table (constraints, indexes,
// triggers) with drop, enable and disable, its storage page, or the query text and the
// execution plan of a view, and the object grants with revoke. Read the first time the
// face is shown and again after each change made from it.
#include "browser/TablePropertiesShared.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QTabWidget;
class QTreeWidget;
class TEditorEx;
class TTreeList;
class TTreeNode;

class TTableDefinitionPage : public QWidget {
public:
    TTableDefinitionPage(QWidget* parent, const QString& owner, const QString& name, int objectType);
    ~TTableDefinitionPage() override;

    QTreeWidget* lvTableDef;
    QTabWidget* pcDefinition;
    QWidget *tabPropertie, *tabTableSpace, *tabText, *tabExplanPlan, *tabGrant;
    TTreeList* tlPropertie;
    zelvar::browser::TStoragePage* Storage;
    TEditorEx* SQLText;
    TTreeList* tlExplan;
    QTreeWidget* lvGrant;
    QMenu *ColumnListPopup, *PropertiePopup, *EditorPopup, *ExplanPlanPopup, *RevokePopup;
    QAction *ColumnCopy2, *Copy2, *ListCopy2;
    QAction *pmNewObject1, *pmEditObject1, *pmDeleteObject1, *pmEnableSeparator, *pmEnable1, *pmDisable1,
        *pmCopy1;
    QAction *Copy3, *SelectAll3, *Option3;
    QAction *Open2, *Property2, *SaveExplan2;
    QAction* Revoke1;

    QString FOwnerName;
    QString FObjectName;
    int FObjectType = 0;
    QList<TTriggerDefInfo> FTriggers;
    QList<TExplainRow> FExplainRows;
    QString FLastPlanFile;

    // Shows the pages that fit the object type.
    void SetPageVisibility();
    // Fills the column list (from ColumnDefList and ConstraintList as the window read them).
    void FillColumns();
    // Reads and fills the properties tree, the storage page, the query text and plan, and
    // the grant list; each part only after its reads succeeded.
    void LoadDefinition();
    bool LoadGrants();
    // The properties tree's pop-up as it is prepared before showing.
    void PropertiePopupPopup();
    void ExplanPlanPopupPopup();
    // The kind code of a child node: 1 index, 12 trigger, 21 constraint.
    static int NodeKind(const TTreeNode* node);
    void pmDeleteObject1Click();
    void pmEnableClick(int tag);
    void Revoke1Click();
    void SaveExplan2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage();
    void buildMenus();
    TTreeNode* selectedChild() const;
};
