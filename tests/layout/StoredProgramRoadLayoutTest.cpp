// A new procedure made as a new user would: the browser's new-object button on the
// procedures node opens the stored program editor, a missing semicolon is compiled and
// listed, the error row leads to the place where it is mended, the procedure compiles and
// runs with a value typed into the runner. Each step is saved as a screenshot and the
// windows are read for clipped texts.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/ObjectList.h"
#include "components/EditorEx.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/ExecProc.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>


using namespace zelvar::test;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The main window with the MDI child in front, and the child itself read for clipped texts.
void shootFits(QWidget* mainWindow, QWidget* child, const QString& name)
{
    settle();
    EXPECT_FALSE(saveScreenshot(mainWindow, name).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(child);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

template <typename T> T* openChild(const char* className)
{
    QMdiSubWindow* sub = zelvar::shell::findChildWindow(QLatin1String(className));
    return zelvar::shell::windowAs<T>(sub);
}

class StoredProgramRoadLayout : public MainFormFixture {
protected:
    void TearDown() override
    {
        if (auto* editor = openChild<TfrmCreateProc>("TfrmCreateProc")) editor->FCompiled = true;
        if (dmMain && dmMain->DB->Connected()) dropProcedure();
        if (frmObjectList) {
            frmObjectList->close();
            delete frmObjectList.data();
        }
        zelvar::browser::browserHooks() = {};
        MainFormFixture::TearDown();
    }
    void dropProcedure()
    {
        try {
            dmMain->DB->ExecSQL(QStringLiteral("DROP PROCEDURE ROAD_DOUBLE"));
        } catch (const EDatabaseError&) {
        }
    }
};

TEST_F(StoredProgramRoadLayout, NewProcedureMendedFromTheErrorListAndRun)
{
    REQUIRE_SERVER();
    zelvar::browser::installObjectBrowser();
    zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
    zelvar::objecteditors::registerStoredProgramEditor();
    zelvar::objecteditors::registerExecWindow();
    registered << QStringLiteral("TfrmCreateProc") << QStringLiteral("TfrmExec");
    // The new-object button opens whichever editor the type asks for: it is enabled once
    // every one is there, the others as stand-ins.
    for (int code = 0; code <= 21; ++code) {
        const QString editor = zelvar::shell::editorClassOf(code);
        if (!editor.isEmpty() && !registered.contains(editor)) registerFake(editor);
    }
    OptTreeShow = true;
    OptDetails = false;
    OptAlwaysNewest = true;
    OptShowEditorButton = false;
    ReadOnlyLogon = false;
    form().resize(1100, 720);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    dropProcedure();
    zelvar::shell::objectBrowserCreator()();
    settle();
    TfrmObjectList* b = frmObjectList.data();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();

    // The procedures node of the user's own schema, and the browser's new-object button.
    QTreeWidgetItem* schema = b->DBTree->topLevelItem(0)->child(0)->child(0);
    QTreeWidgetItem* own = nullptr;
    for (int i = 0; i < schema->childCount(); ++i)
        if (schema->child(i)->text(0) == app) own = schema->child(i);
    ASSERT_NE(own, nullptr);
    QTreeWidgetItem* procedures = nullptr;
    for (int i = 0; i < own->childCount(); ++i)
        if (own->child(i)->text(0) == ObjectTypeCaption(otProcedure)) procedures = own->child(i);
    ASSERT_NE(procedures, nullptr);
    b->DBTree->setCurrentItem(procedures);
    b->DBTreeClick();
    ASSERT_TRUE(b->btnNew->isEnabled());
    b->btnNew->click();
    settle();
    auto* w = openChild<TfrmCreateProc>("TfrmCreateProc");
    ASSERT_NE(w, nullptr);
    w->showMaximized();

    // The name typed and left: the template of a procedure.
    EXPECT_EQ(w->InpOwnerName->text(), app);
    w->InpObjectName->setText(QStringLiteral("ROAD_DOUBLE"));
    w->InpOwnerNameExit();
    EXPECT_EQ(w->SQLText->text(0).trimmed(), QStringLiteral("CREATE PROCEDURE %1.ROAD_DOUBLE").arg(app));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("新規プロシージャ - %1.ROAD_DOUBLE").arg(app));
    shootFits(&form(), w, QStringLiteral("stored-program-road-1-template"));

    // Written with the semicolon after the call forgotten, and compiled: the error is listed.
    w->SQLText->setText(QStringLiteral("CREATE PROCEDURE %1.ROAD_DOUBLE(N IN NUMBER)\r\nIS\r\nBEGIN\r\n"
                                       "  DBMS_OUTPUT.PUT_LINE('double: ' || (N * 2))\r\nEND;")
                            .arg(app));
    ASSERT_TRUE(w->btnCompile->isEnabled());
    w->btnCompile->click();
    settle();
    ASSERT_TRUE(w->pnlErrors->isVisibleTo(w));
    ASSERT_GE(w->lvErrors->topLevelItemCount(), 1);
    QTreeWidgetItem* error = w->lvErrors->topLevelItem(0);
    EXPECT_EQ(error->text(1), QStringLiteral("5"));
    EXPECT_TRUE(error->text(3).startsWith(QStringLiteral("PLS-00103"))) << error->text(3).toStdString();
    EXPECT_EQ(w->lblStatusText->text(), QStringLiteral("コンパイルエラーが発生しました。"));
    EXPECT_FALSE(w->btnGo->isEnabled());
    w->lvErrors->setCurrentItem(error);
    shootFits(&form(), w, QStringLiteral("stored-program-road-2-error"));

    // The error row double-clicked: the caret stands where the statement should have ended,
    // and the semicolon typed there mends it.
    w->lvErrorsDblClick(error);
    int row = -1, column = -1;
    w->SQLText->getCursorPosition(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(w->SQLText->hasFocus());
    w->SQLText->insert(QStringLiteral(";"));
    messages.shown.clear();
    ASSERT_TRUE(w->btnCompile->isEnabled());
    w->btnCompile->click();
    settle();
    EXPECT_FALSE(w->pnlErrors->isVisibleTo(w));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("コンパイルは、正常に終了しました。"));
    EXPECT_EQ(w->lblStatusText->text(), QStringLiteral("コンパイルは、正常に終了しました。"));
    ASSERT_TRUE(w->btnGo->isEnabled());
    shootFits(&form(), w, QStringLiteral("stored-program-road-3-compiled"));

    // Run with 21: the runner shows the argument, the output and the value.
    w->btnGo->click();
    settle();
    auto* run = openChild<TfrmExec>("TfrmExec");
    ASSERT_NE(run, nullptr);
    run->showMaximized();
    ASSERT_EQ(run->ParamGrid->rowCount(), 1);
    EXPECT_EQ(run->ParamGrid->item(0, 0)->text(), QStringLiteral("N (NUMBER) / IN"));
    run->ParamGrid->item(0, 1)->setText(QStringLiteral("21"));
    ASSERT_TRUE(run->btnGoClick());
    EXPECT_EQ(run->txtOutput->toPlainText(),
              QStringLiteral("<< DBMS_OUTPUT VALUES >>\ndouble: 42\n\n<< PARAMETER VALUES >>\nN : 21"));
    shootFits(&form(), run, QStringLiteral("stored-program-road-4-run"));

    // Closing the editor closes its runner too.
    w->close();
    settle();
    EXPECT_EQ(zelvar::shell::findChildWindow(QStringLiteral("TfrmExec")), nullptr);
}

} // namespace
