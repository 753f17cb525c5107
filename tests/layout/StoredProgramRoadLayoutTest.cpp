// The stored program editor and runner tried as a new user would, on the demo schema: a
// new procedure from the object browser, a body typed with a syntax error, the compile
// error listed and jumped to from the error list, the fix compiled VALID, and the
// procedure run with a value in the runner. Each step is saved as a screenshot (the
// main window as the user sees it, and each message box) and read for clipped texts.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/ObjectList.h"
#include "components/EditorEx.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/DatabaseLinkEditor.h"
#include "objecteditors/ExecProc.h"
#include "objecteditors/GrantObject.h"
#include "objecteditors/LibraryEditor.h"
#include "objecteditors/SequenceEditor.h"
#include "objecteditors/SynonymEditor.h"
#include "platform/MessageBox.h"
#include "shell/BookmarkBar.h"
#include "shell/DBConnect.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Saves the picture of shown and reads checked (shown itself when none) for clipped texts.
void storedProgramRoadLayoutTestExpectFits(QWidget* shown, const QString& name, QWidget* checked = nullptr)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(shown, name).isEmpty()) << name.toStdString();
    const QList<ClippedText> clipped = findClippedTexts(checked ? checked : shown);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

// Types the text as a user does: ASCII through the keys, the rest committed by the input
// method as a Japanese input method gives it.
void storedProgramRoadLayoutTestTypeText(QWidget* w, const QString& text)
{
    QString composed;
    auto commit = [&] {
        if (composed.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(w, &event);
        composed.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(w, c.toLatin1());
        } else {
            composed += c;
        }
    }
    commit();
}

class StoredProgramRoad : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        zelvar::browser::installObjectBrowser();
        zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
        zelvar::shell::bookmarkImages() = [](int image) { return zelvar::browser::objectIcon(image); };
        // The windows the browser's new-object command may open, and the runner and grant
        // dialog of the stored program editor, as the program registers them.
        zelvar::objecteditors::registerStoredProgramEditor();
        zelvar::objecteditors::registerExecWindow();
        zelvar::objecteditors::registerSequenceEditor();
        zelvar::objecteditors::registerSynonymEditor();
        zelvar::objecteditors::registerDatabaseLinkEditor();
        zelvar::objecteditors::registerLibraryEditor();
        zelvar::objecteditors::registerGrantObjectDialog();
        registered << QStringLiteral("TfrmCreateProc") << QStringLiteral("TfrmExec")
                   << QStringLiteral("TfrmCreateSequence") << QStringLiteral("TfrmCreateSynonym")
                   << QStringLiteral("TfrmCreateDatabaseLink") << QStringLiteral("TfrmCreateLibrary")
                   << QStringLiteral("TfrmGrantObject") << QStringLiteral("TfrmRevokeObject");
        // The message boxes are shown for real: each is saved as a picture, read for
        // clipped texts and answered with its default button.
        previous = zelvar::platform::setMessageHandler([this](const zelvar::platform::MessageRequest& r) {
            shown << r;
            const QString name = QStringLiteral("procroad-message-%1").arg(shown.size());
            QTimer::singleShot(0, [name] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                storedProgramRoadLayoutTestExpectFits(box, name);
                if (auto* d = qobject_cast<QDialog*>(box)) d->done(QDialog::Accepted);
            });
            const int answer = zelvar::platform::showQMessageBox(r);
            // Without a window manager nobody gives the main window the focus back.
            if (frmMain) {
                frmMain->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(frmMain));
            }
            return answer;
        });
    }
    void TearDown() override
    {
        zelvar::platform::setMessageHandler(previous);
        for (QMdiSubWindow* w : frmMain ? frmMain->ClientArea->subWindowList() : QList<QMdiSubWindow*>()) {
            if (auto* editor = dynamic_cast<TfrmCreateProc*>(w)) editor->FCompiled = true;
            delete w;
        }
        if (frmObjectList) {
            frmObjectList->close();
            delete frmObjectList.data();
        }
        zelvar::browser::browserHooks() = {};
        zelvar::shell::bookmarkImages() = nullptr;
        MainFormFixture::TearDown();
    }
    template <class T> T* child() const
    {
        for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
            if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    zelvar::platform::MessageHandler previous;
    QList<zelvar::platform::MessageRequest> shown;
};

TEST_F(StoredProgramRoad, NewProcedureCorrectedCompiledAndRun)
{
    REQUIRE_SERVER();
    OptTreeShow = true;
    OptDetails = false;
    OptAlwaysNewest = true;
    OptLogOffType = 0;
    ReadOnlyLogon = false;
    form().resize(1100, 760);
    form().show();
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    // Logged on through the logon dialog of the File menu: the browser opens.
    createDatabaseOnFirstUse(QStringLiteral("<LOCAL>"));
    QAction* connect = form().findChild<QAction*>(QStringLiteral("fConnect"));
    ASSERT_NE(connect, nullptr);
    bool filled = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmDBConnect*>(QApplication::activeModalWidget());
        if (!dialog) return;
        filled = true;
        dialog->cmbUserName->setFocus();
        storedProgramRoadLayoutTestTypeText(dialog->cmbUserName, appLogon().user);
        dialog->InpPassWord->setFocus();
        storedProgramRoadLayoutTestTypeText(dialog->InpPassWord, appLogon().password);
        dialog->cmbServerName->setFocus();
        storedProgramRoadLayoutTestTypeText(dialog->cmbServerName, QStringLiteral("<LOCAL>"));
        storedProgramRoadLayoutTestExpectFits(dialog, QStringLiteral("procroad-0-logon"));
        dialog->btnOK->click();
    });
    connect->trigger();
    ASSERT_TRUE(filled);
    ASSERT_TRUE(dmMain->DB->Connected());
    // Without a window manager nobody gives the main window the focus back.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    try {
        dmMain->DB->ExecSQL(QStringLiteral("DROP PROCEDURE HELLO_USER"));
    } catch (const EDatabaseError&) {
    }
    QApplication::processEvents();
    TfrmObjectList* b = frmObjectList.data();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    QTreeWidgetItem* schemas = b->DBTree->topLevelItem(0)->child(0)->child(0);
    QTreeWidgetItem* own = nullptr;
    for (int i = 0; i < schemas->childCount(); ++i)
        if (schemas->child(i)->text(0) == app) own = schemas->child(i);
    ASSERT_NE(own, nullptr);
    QTreeWidgetItem* procedures = nullptr;
    for (int i = 0; i < own->childCount(); ++i)
        if (own->child(i)->text(0) == ObjectTypeCaption(6)) procedures = own->child(i);
    ASSERT_NE(procedures, nullptr);
    b->DBTree->setCurrentItem(procedures);
    b->DBTreeClick();
    b->RefreshList();
    ASSERT_TRUE(b->btnNew->isEnabled());
    // The browser keeps its lists' designed column widths: only its picture is kept.
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(&form(), QStringLiteral("procroad-0-browser")).isEmpty());
    b->btnNew->click();
    QApplication::processEvents();
    TfrmCreateProc* editor = child<TfrmCreateProc>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FMode, QStringLiteral("N"));
    EXPECT_EQ(editor->InpOwnerName->text(), app);
    EXPECT_TRUE(editor->testAttribute(Qt::WA_SetWindowIcon)) << "not Qt's default window icon";
    frmMain->ClientArea->setActiveSubWindow(editor);
    editor->showMaximized();

    // The name typed and left: the template of a procedure.
    editor->InpObjectName->setFocus();
    QTest::keyClicks(editor->InpObjectName, QStringLiteral("hello_user"));
    EXPECT_EQ(editor->InpObjectName->text(), QStringLiteral("HELLO_USER"));
    QTest::keyClick(editor->InpObjectName, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(editor->SQLText->text(),
              QStringLiteral("CREATE PROCEDURE %1.HELLO_USER\r\nIS\r\nBEGIN\r\n  NULL;\r\nEND;").arg(app));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("新規プロシージャ - %1.HELLO_USER").arg(app));
    EXPECT_FALSE(editor->btnGo->isEnabled());
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-1-template"), editor);

    // A parameter and a body typed in, the statement's ";" forgotten.
    TEditorEx* text = editor->SQLText;
    text->setFocus();
    text->setCursorPosition(0, text->text(0).trimmed().size());
    QTest::keyClicks(text, QStringLiteral("(P_NAME IN VARCHAR2)"));
    text->setSelection(3, 2, 3, 7);
    storedProgramRoadLayoutTestTypeText(
        text, QStringLiteral("DBMS_OUTPUT.PUT_LINE('こんにちは、' || P_NAME || ' さん')"));
    EXPECT_EQ(text->text(3), QStringLiteral("  DBMS_OUTPUT.PUT_LINE('こんにちは、' || P_NAME || ' さん')\r\n"));
    EXPECT_TRUE(editor->btnCompile->isEnabled());
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-2-typed"), editor);

    // Compiled: the error from the dictionary with its line and position.
    editor->btnCompile->click();
    QApplication::processEvents();
    EXPECT_EQ(editor->FMode, QStringLiteral("E"));
    ASSERT_EQ(editor->lvErrors->topLevelItemCount(), 1);
    QTreeWidgetItem* error = editor->lvErrors->topLevelItem(0);
    EXPECT_EQ(error->text(1), QStringLiteral("5"));
    EXPECT_EQ(error->text(2), QStringLiteral("1"));
    EXPECT_TRUE(error->text(3).startsWith(QStringLiteral("PLS-00103"))) << error->text(3).toStdString();
    EXPECT_TRUE(editor->pnlErrors->isVisible());
    EXPECT_EQ(editor->lblStatusText->text(), QStringLiteral("コンパイルエラーが発生しました。"));
    EXPECT_FALSE(editor->btnGo->isEnabled());
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-3-error"), editor);

    // A double click on the error: the caret on its line and position.
    text->setCursorPosition(0, 0);
    editor->lvErrors->scrollToItem(error);
    const QRect cell = editor->lvErrors->visualItemRect(error);
    // The window system's sequence of a double click: a click, then the double click.
    QTest::mouseClick(editor->lvErrors->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(editor->lvErrors->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    int row = -1, column = -1;
    text->getCursorPosition(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(text->hasFocus());
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-4-jumped"), editor);

    // The ";" added at the end of the line above, compiled again: VALID, edit mode.
    QTest::keyClick(text, Qt::Key_Up);
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, QStringLiteral(";"));
    EXPECT_TRUE(editor->btnCompile->isEnabled());
    const int messagesBefore = int(shown.size());
    editor->btnCompile->click();
    QApplication::processEvents();
    EXPECT_EQ(editor->lvErrors->topLevelItemCount(), 0);
    EXPECT_FALSE(editor->pnlErrors->isVisible());
    EXPECT_TRUE(editor->FCompiled);
    EXPECT_EQ(editor->FMode, QStringLiteral("E"));
    EXPECT_FALSE(editor->InpObjectName->isEnabled());
    EXPECT_FALSE(editor->btnCompile->isEnabled());
    EXPECT_TRUE(editor->btnGo->isEnabled());
    ASSERT_GT(shown.size(), messagesBefore);
    EXPECT_EQ(shown.last().text, QStringLiteral("コンパイルは、正常に終了しました。"));
    EXPECT_EQ(editor->lblStatusText->text(), QStringLiteral("コンパイルは、正常に終了しました。"));
    EXPECT_TRUE(text->text().contains(QStringLiteral("' さん');")));
    // The browser's list shows the new procedure.
    bool listed = false;
    for (int i = 0; i < b->ItemCount(); ++i)
        listed = listed || b->Item(i).Fields[0] == QLatin1String("HELLO_USER");
    EXPECT_TRUE(listed);
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-5-valid"), editor);

    // Run with a value: the parameter row, the output and the value after the call.
    editor->btnGo->click();
    QApplication::processEvents();
    TfrmExec* runner = child<TfrmExec>();
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(runner->testAttribute(Qt::WA_SetWindowIcon)) << "not Qt's default window icon";
    frmMain->ClientArea->setActiveSubWindow(runner);
    ASSERT_EQ(runner->ParamGrid->rowCount(), 1);
    EXPECT_EQ(runner->ParamGrid->item(0, 0)->text(), QStringLiteral("P_NAME (VARCHAR2) / IN"));
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-6-runner"), runner);
    // The value typed into the grid's value cell.
    runner->ParamGrid->setFocus();
    runner->ParamGrid->setCurrentCell(0, 1);
    runner->ParamGrid->editItem(runner->ParamGrid->item(0, 1));
    QWidget* cellEditor = QApplication::focusWidget();
    ASSERT_TRUE(cellEditor && runner->ParamGrid->isAncestorOf(cellEditor));
    storedProgramRoadLayoutTestTypeText(cellEditor, QStringLiteral("山田"));
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QApplication::processEvents(); // the grid takes the value after the key
    EXPECT_EQ(runner->ParamGrid->item(0, 1)->text(), QStringLiteral("山田"));
    runner->btnGo->click();
    QApplication::processEvents();
    EXPECT_EQ(runner->txtOutput->toPlainText(),
              QStringLiteral("<< DBMS_OUTPUT VALUES >>\nこんにちは、山田 さん\n\n<< PARAMETER VALUES >>\n"
                             "P_NAME : 山田"));
    EXPECT_EQ(shown.last().text, QStringLiteral("プログラムを実行しました｡"));
    storedProgramRoadLayoutTestExpectFits(&form(), QStringLiteral("procroad-7-run"), runner);
}

} // namespace
