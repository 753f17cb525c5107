/*
 * Gives each browser test a logged-on session with one open browser window and the means to drive
 * it. open() points the global paths and options at known values, connects through a new TdmMain
 * and hands over to openBrowser(); TearDown() closes the browser before it drops the data module.
 * dm, form and messages are shared with the tests, which may close and reopen the browser or reset
 * dm and call open() again as another user. The helpers find tree nodes, start a list, read its
 * names, send keys and run SQL on that session.
 */
#pragma once
// The object browser on a data module connected to the embedded server, as the demo
// schema's owner or as a DBA, with default tree and list settings.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "browser/ObjectList.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace zelvar::test {

class BrowserFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Closing the browser settles the transaction and ends the session on dm, so dm must still
        // exist here.
        closeBrowser();
        browser::browserHooks() = {};
        dm.reset();
        EventLogLines.clear();
        // Null until open() has stored a path; without the check, a test that ended before open()
        // would have both paths overwritten with null strings.
        if (!savedBase_.isNull()) {
            BaseFolder = savedBase_;
            ConfigFileName = savedConfig_;
        }
    }

    // Connects as the logon (the demo owner by default) and opens the browser.
    void open(const DemoLogon& logon = appLogon())
    {
        savedBase_ = BaseFolder;
        // The trailing slash matters: file names are appended to BaseFolder directly, as for
        // ConfigFileName below.
        BaseFolder = folder.path() + QStringLiteral("/");
        savedConfig_ = ConfigFileName;
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        CurrentUser = logon.user;
        CurrentPassword = logon.password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        ReadOnlyLogon = false;
        OptTreeShow = true;
        OptDetails = true;
        OptFaindSchema = false;
        OptFaindUser = false;
        OptFirstmost = true;
        OptDictionaryView = true;
        OptUseObjectIcon = true;
        OptCheckRecyclebin = true;
        OptSaveDatabaseForm = false;
        OptFilterType1 = 1;
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
        // Drops what connecting produced, so a test can expect exactly one message after its own
        // action.
        messages.shown.clear();
        EventLogLines.clear();
        openBrowser();
    }

    void openBrowser()
    {
        form = new TfrmObjectList();
        form->resize(1000, 600);
        form->show();
        QApplication::processEvents();
        EventLogLines.clear();
    }

    void closeBrowser()
    {
        if (!form) return;
        // A hook set by a test may refer to a local that is gone by TearDown(), and one returning
        // true would refuse the close.
        browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
        ChangeStatementCount = 0;
        form->close();
        // Deleting clears the QPointer, so a second closeBrowser() returns at its first line.
        delete form.data();
    }

    // The tree node at the path of captions below the root ("Zelvar").
    QTreeWidgetItem* node(const QStringList& path) const
    {
        QTreeWidgetItem* n = form->DBTree->topLevelItem(0);
        // An empty path gives the root. Only direct children are compared, the last of equal
        // captions wins, and a missing caption gives nullptr.
        for (const QString& caption : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; n && i < n->childCount(); ++i)
                if (n->child(i)->text(0) == caption) next = n->child(i);
            if (!next) return nullptr;
            n = next;
        }
        return n;
    }
    QTreeWidgetItem* connection() const { return form->DBTree->topLevelItem(0)->child(0); }
    QTreeWidgetItem* schemaRoot() const { return connection()->child(0); }
    static QStringList captions(QTreeWidgetItem* n)
    {
        QStringList c;
        for (int i = 0; n && i < n->childCount(); ++i)
            c << n->child(i)->text(0);
        return c;
    }

    // Clicks a node (the first click starts the lists) and waits for its list.
    void select(QTreeWidgetItem* n)
    {
        ASSERT_NE(n, nullptr);
        // Must be read before setCurrentItem(), after which it would be true for a new node as
        // well.
        const bool again = form->DBTree->currentItem() == n;
        form->DBTree->setCurrentItem(n);
        form->DBTreeClick();
        if (again) form->RefreshList();
    }
    QStringList names() const
    {
        QStringList n;
        for (int i = 0; i < form->ItemCount(); ++i)
            n << form->Item(i).Fields[0];
        return n;
    }
    // Key presses and releases of each character, sent to the widget.
    static void typeKeys(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            // Qt's key codes for letters are the upper-case ones: "e" is sent as key 0x45 (Key_E)
            // with the text "e".
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    static void wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    static QString owner() { return appLogon().user.toUpper(); }
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // For statements that may fail, such as dropping a table that does not exist yet; other
    // database errors are swallowed too.
    void execQuietly(const QString& text)
    {
        try {
            dm->DB->ExecSQL(text);
        } catch (const EDatabaseError&) {
        }
    }

    TempFolder folder;
    MessageRecorder messages;
    std::unique_ptr<TdmMain> dm;
    QPointer<TfrmObjectList> form;

private:
    QString savedBase_;
    QString savedConfig_;
};

} // namespace zelvar::test
