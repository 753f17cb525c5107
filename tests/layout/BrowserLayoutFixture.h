#pragma once
// Tests that start where a new user starts with a table: the demo user logged on to
// the embedded server and the object browser open, maximized, on the user's own tables.
#include "shell/MainFormFixture.h"

#include "browser/BrowserCommands.h"
#include "browser/ObjectList.h"
#include "core/Settings.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"

#include <QApplication>
#include <QTreeWidget>

namespace zelvar::test {

class BrowserLayoutFixture : public MainFormFixture {
protected:
    void TearDown() override
    {
        if (frmObjectList) {
            frmObjectList->close();
            delete frmObjectList.data();
        }
        zelvar::browser::browserHooks() = {};
        MainFormFixture::TearDown();
    }
    // Logs on, opens the browser and lists the own schema's tables; null after a failure.
    TfrmObjectList* openOwnTables()
    {
        zelvar::browser::installObjectBrowser();
        zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
        OptTreeShow = true;
        OptDetails = false;
        form().resize(1100, 720);
        form().show();
        if (!logon(appLogon(), QStringLiteral("<LOCAL>"))) {
            ADD_FAILURE() << "no logon";
            return nullptr;
        }
        zelvar::shell::objectBrowserCreator()();
        QApplication::processEvents();
        TfrmObjectList* b = frmObjectList.data();
        if (!b) {
            ADD_FAILURE() << "no object browser";
            return nullptr;
        }
        b->showMaximized();
        const QString app = appLogon().user.toUpper();
        QTreeWidgetItem* schema = b->DBTree->topLevelItem(0)->child(0)->child(0);
        QTreeWidgetItem* own = nullptr;
        for (int i = 0; i < schema->childCount(); ++i)
            if (schema->child(i)->text(0) == app) own = schema->child(i);
        if (!own) {
            ADD_FAILURE() << "no schema " << app.toStdString();
            return nullptr;
        }
        b->DBTree->setCurrentItem(own->child(0));
        b->DBTreeClick();
        b->RefreshList();
        return b;
    }
};

} // namespace zelvar::test
