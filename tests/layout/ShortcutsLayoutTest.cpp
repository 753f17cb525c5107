// The keyboard shortcuts of the main window and its child windows as the shortcut map
// sees them: each key has one home in each window state (a key bound twice is
// "ambiguous" and does nothing), and Ctrl+Shift+D disconnects from the object browser.
#include "layout/BrowserLayoutFixture.h"

#include "browser/TableView.h"
#include "core/ObjectTypes.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/SequenceEditor.h"
#include "objecteditors/SynonymEditor.h"
#include "sqleditor/SQLEditor.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <map>
#include <set>

using namespace zelvar::test;

namespace {

// The MDI child a widget lives in; null for the main window's own widgets.
QWidget* subWindowOf(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (w->windowType() == Qt::SubWindow) return w;
    return w && w->windowType() == Qt::SubWindow ? w : nullptr;
}

// Whether a shortcut of the context, carried by the widget, is live in the top window
// while the focus is in the child `focused` (as the shortcut map decides it).
bool liveThrough(QObject* carrier, Qt::ShortcutContext context, QWidget* top, QWidget* focused, int depth = 0)
{
    if (context == Qt::WidgetShortcut || depth > 8) return false;
    if (auto* menu = qobject_cast<QMenu*>(carrier)) {
        // A menu's items are live where the menu's own item is (a menu bar, a parent menu).
        for (QObject* o : menu->menuAction()->associatedObjects())
            if (o != menu && liveThrough(o, context, top, focused, depth + 1)) return true;
        return false;
    }
    auto* w = qobject_cast<QWidget*>(carrier);
    if (!w || !w->isVisible() || !w->isEnabled() || w->window() != top) return false;
    QWidget* sub = subWindowOf(w);
    return !sub || sub == focused;
}

// The keys bound more than once in the top window while the focus is in `focused`, each
// with the names of what binds it.
QStringList keysBoundTwice(QWidget* top, QWidget* focused)
{
    std::map<QString, std::set<QString>> homes;
    QList<QAction*> actions = top->findChildren<QAction*>();
    for (QWidget* w : top->findChildren<QWidget*>())
        for (QAction* a : w->actions())
            if (!actions.contains(a)) actions << a;
    for (QAction* a : actions) {
        if (a->shortcuts().isEmpty() || !a->isEnabled() || !a->isVisible()) continue;
        bool live = false;
        for (QObject* o : a->associatedObjects())
            live = live || liveThrough(o, a->shortcutContext(), top, focused);
        if (!live) continue;
        const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
        for (const QKeySequence& key : a->shortcuts())
            homes[key.toString()].insert(name + QStringLiteral(" (") + QString::number(quintptr(a), 16) +
                                         u')');
    }
    for (QShortcut* s : top->findChildren<QShortcut*>()) {
        if (!s->isEnabled() || !liveThrough(s->parent(), s->context(), top, focused)) continue;
        for (const QKeySequence& key : s->keys())
            homes[key.toString()].insert(QStringLiteral("QShortcut ") + s->objectName() + u' ' +
                                         QString::number(quintptr(s), 16));
    }
    QStringList twice;
    for (const auto& [key, names] : homes)
        if (names.size() > 1)
            twice << key + QStringLiteral(": ") +
                         QStringList(names.begin(), names.end()).join(QStringLiteral(", "));
    return twice;
}

class Shortcuts : public BrowserLayoutFixture {
protected:
    void SetUp() override
    {
        BrowserLayoutFixture::SetUp();
        REQUIRE_SERVER();
        zelvar::sqleditor::registerSqlEditorWindow();
        zelvar::browser::registerTableViewWindow();
        zelvar::objecteditors::registerStoredProgramEditor();
        zelvar::objecteditors::registerSequenceEditor();
        zelvar::objecteditors::registerSynonymEditor();
        registered << QStringLiteral("TfrmSQLEditor") << QStringLiteral("TfrmTableView")
                   << QStringLiteral("TfrmCreateProc") << QStringLiteral("TfrmCreateSequence")
                   << QStringLiteral("TfrmCreateSynonym");
    }
    void TearDown() override
    {
        if (frmMain)
            for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
                if (w != frmObjectList.data()) {
                    w->setWindowModified(false);
                    delete w;
                }
        BrowserLayoutFixture::TearDown();
    }
    // Makes the child the active one, with the focus inside it.
    void focusChild(QWidget* child)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(child);
        if (sub) frmMain->ClientArea->setActiveSubWindow(sub);
        child->setFocus();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(Shortcuts, EveryKeyHasOneHomeInEachWindow)
{
    TfrmObjectList* browser = openOwnTables();
    ASSERT_TRUE(browser);
    frmMain->ShowConnectionState(); // as after a logon: the File menu's items follow the session
    const QString own = appLogon().user.toUpper();
    QList<QWidget*> children{browser};
    children << frmMain->NewSQLEditor(QStringLiteral("SELECT * FROM EMP"))
             << frmMain->OpenTableView(own, QStringLiteral("EMP"), true)
             << frmMain->OpenStoredProgramEditor(own, QStringLiteral("RAISE_SALARY"), otProcedure)
             << frmMain->OpenSequenceEditor(own, QStringLiteral("ORDER_SEQ"))
             << frmMain->OpenSynonymEditor(own, QStringLiteral("EMPLOYEES"));
    QApplication::processEvents();
    for (QWidget* child : children) {
        ASSERT_TRUE(child);
        focusChild(child);
        const QStringList twice = keysBoundTwice(&form(), child);
        EXPECT_TRUE(twice.isEmpty()) << child->objectName().toStdString() << ":\n"
                                     << twice.join(u'\n').toStdString();
    }
}

TEST_F(Shortcuts, CtrlShiftDInTheBrowserDisconnects)
{
    TfrmObjectList* browser = openOwnTables();
    ASSERT_TRUE(browser);
    frmMain->ShowConnectionState(); // as after a logon: the File menu's items follow the session
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    focusChild(browser);
    browser->DBTree->setFocus();
    QTest::keyClick(browser->DBTree, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(dmMain && dmMain->DB->Connected());
    EXPECT_TRUE(frmObjectList.isNull());
}
