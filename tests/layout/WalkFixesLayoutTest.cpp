// Windows of a walk as the schema owner, tried as a user meets them: the synonym editor
// opened from the object list's pop-up menu (a plain and a mixed-case table), and new
// children of a browser that is not maximized, which open inside the visible area. Each
// window is saved as a screenshot and read for clipped texts.
#include "BrowserLayoutFixture.h"
#include "LayoutCheck.h"

#include "browser/BrowserCommands.h"
#include "browser/CommentsEditor.h"
#include "browser/ObjectList.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/SynonymEditor.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

class WalkFixesLayout : public BrowserLayoutFixture {
protected:
    void SetUp() override
    {
        BrowserLayoutFixture::SetUp();
        zelvar::objecteditors::registerSynonymEditor();
        zelvar::objecteditors::registerStoredProgramEditor();
        zelvar::browser::registerCommentsEditorWindow();
        registered << QStringLiteral("TfrmCreateSynonym") << QStringLiteral("TfrmCreateProc")
                   << QStringLiteral("TfrmCommentsEditor");
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : frmMain ? frmMain->ClientArea->subWindowList() : QList<QMdiSubWindow*>()) {
            if (w == frmObjectList.data()) continue;
            if (auto* editor = dynamic_cast<TfrmCreateProc*>(w)) editor->FCompiled = true;
            delete w;
        }
        BrowserLayoutFixture::TearDown();
    }
    static void execQuietly(const QString& sql)
    {
        try {
            dmMain->DB->ExecSQL(sql);
        } catch (const EDatabaseError&) {
        }
    }
    // Selects the list's row of the name.
    static bool pickRow(TfrmObjectList* b, const QString& name)
    {
        for (int i = 0; i < b->ItemCount(); ++i)
            if (b->Item(i).Fields[0] == name) {
                b->SelectItem(i);
                return true;
            }
        return false;
    }
    // Runs a command of the list's pop-up menu as a click on its item does.
    static void runPopupCommand(TfrmObjectList* b, const QString& name)
    {
        b->lvReport->setFocus();
        b->ListViewPopupPopup();
        QAction* action = b->ListViewPopup->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << name.toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    template <class T> static QList<T*> children()
    {
        QList<T*> out;
        for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
            if (auto* t = dynamic_cast<T*>(w)) out << t;
        return out;
    }
    static void shootFits(QWidget* w, const QString& name)
    {
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
    }
};

// シノニムの作成 on DEPT and on Copy_DEPT: the editor shows the table as its target, and
// a synonym named there is created for the table as stored.
TEST_F(WalkFixesLayout, SynonymFromThePopupTargetsTheSelectedTable)
{
    REQUIRE_SERVER();
    OptAlwaysNewest = true;
    OptLogOffType = 0;
    ReadOnlyLogon = false;
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    execQuietly(QStringLiteral("DROP TABLE \"Copy_DEPT\" PURGE"));
    execQuietly(QStringLiteral("DROP SYNONYM SYN_WALK_COPY"));
    dmMain->DB->ExecSQL(QStringLiteral("CREATE TABLE \"Copy_DEPT\" AS SELECT * FROM DEPT"));
    b->RefreshList();

    struct Case {
        QString table;
        QString shot;
    } cases[] = {{QStringLiteral("DEPT"), QStringLiteral("walk-synonym-dept")},
                 {QStringLiteral("Copy_DEPT"), QStringLiteral("walk-synonym-copy-dept")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        ASSERT_TRUE(pickRow(b, c.table));
        const qsizetype before = children<TfrmCreateSynonym>().size();
        runPopupCommand(b, zelvar::browser::listItem::CreateSynonym);
        const QList<TfrmCreateSynonym*> editors = children<TfrmCreateSynonym>();
        ASSERT_EQ(editors.size(), before + 1);
        TfrmCreateSynonym* e = editors.last();
        EXPECT_EQ(e->cmbTableOwner->currentText(), app);
        EXPECT_EQ(e->cmbObjectType->currentText(), QStringLiteral("TABLE"));
        EXPECT_EQ(e->cmbTableName->currentText(), c.table);
        EXPECT_EQ(e->InpOwnerName->text(), app);
        shootFits(e, c.shot);
    }
    // Named, the synonym of the mixed-case table is created for the table as stored.
    TfrmCreateSynonym* e = children<TfrmCreateSynonym>().last();
    e->InpObjectName->setText(QStringLiteral("SYN_WALK_COPY"));
    QApplication::processEvents();
    EXPECT_TRUE(e->btnCompile->isEnabled());
    EXPECT_TRUE(e->btnCompileClick());
    std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT TABLE_NAME FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'SYN_WALK_COPY'"));
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("Copy_DEPT"));
    execQuietly(QStringLiteral("DROP SYNONYM SYN_WALK_COPY"));
    execQuietly(QStringLiteral("DROP TABLE \"Copy_DEPT\" PURGE"));
}

// With the browser not maximized, the trigger's editor and the comments editor open
// inside the visible area at their designed size, never as a bare title bar.
TEST_F(WalkFixesLayout, ChildrenOfABrowserNotMaximizedOpenInsideTheArea)
{
    REQUIRE_SERVER();
    OptAlwaysNewest = true;
    OptLogOffType = 0;
    ReadOnlyLogon = false;
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    b->showNormal();
    b->setGeometry(600, 300, 700, 500); // partly outside the area, as a user may leave it
    QApplication::processEvents();
    const QString app = appLogon().user.toUpper();
    const QRect area = frmMain->ClientArea->viewport()->rect();

    frmMain->OpenStoredProgramEditor(app, QStringLiteral("TRG_ORDERS_BI"), otTrigger);
    QApplication::processEvents();
    ASSERT_FALSE(children<TfrmCreateProc>().isEmpty());
    TfrmCreateProc* trigger = children<TfrmCreateProc>().last();
    EXPECT_FALSE(trigger->isMinimized());
    EXPECT_TRUE(area.contains(trigger->geometry())) << trigger->geometry().x() << "," << trigger->geometry().y()
                                                    << " " << trigger->width() << "x" << trigger->height();
    EXPECT_GE(trigger->height(), trigger->minimumSizeHint().height());
    EXPECT_GT(trigger->height(), 200);

    frmMain->OpenCommentsEditor(app, QStringLiteral("DEPT"));
    QApplication::processEvents();
    ASSERT_FALSE(children<TfrmCommentsEditor>().isEmpty());
    TfrmCommentsEditor* comments = children<TfrmCommentsEditor>().last();
    EXPECT_TRUE(area.contains(comments->geometry()))
        << comments->geometry().x() << "," << comments->geometry().y();
    EXPECT_GT(comments->height(), 200);
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(&form(), QStringLiteral("walk-children-not-maximized")).isEmpty());
}

} // namespace
