#pragma once
// A data module connected to the embedded server as SYSTEM, for the administration
// windows, with message boxes answered Yes and recorded.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace zelvar::test {

class DbaFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        savedBase_ = BaseFolder;
        savedConfig_ = ConfigFileName;
        BaseFolder = folder.path() + QStringLiteral("/");
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        CurrentUser = dbaLogon().user;
        CurrentPassword = dbaLogon().password;
        // a database of its own: the windows' commands change the instance
        static int databases = 0;
        server = QStringLiteral("DBINFO%1").arg(++databases);
        createDatabaseOnFirstUse(server);
        CurrentServer = server;
        CurrentConnectMode = QStringLiteral("Normal");
        ReadOnlyLogon = false;
        OptSaveWinInfo = false;
        OptAlwaysNewest = true;
        OptSizeUnit = 1;
        OptLogSwitchDays = 4;
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
        messages.shown.clear();
        EventLogLines.clear();
    }
    void TearDown() override
    {
        dm.reset();
        EventLogLines.clear();
        ReadOnlyLogon = false;
        if (!savedBase_.isNull()) {
            BaseFolder = savedBase_;
            ConfigFileName = savedConfig_;
        }
    }
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // Whether an event line holds the text.
    static bool newestEventHas(const QString& text)
    {
        for (const QString& line : EventLogLines)
            if (line.contains(text)) return true;
        return false;
    }
    // The rows of a list as texts of their columns.
    static QList<QStringList> rows(QTreeWidget* list)
    {
        QList<QStringList> out;
        for (int k = 0; k < list->topLevelItemCount(); ++k) {
            QStringList r;
            for (int c = 0; c < list->columnCount(); ++c)
                r << list->topLevelItem(k)->text(c);
            out << r;
        }
        return out;
    }
    static QTreeWidgetItem* findRow(QTreeWidget* list, int column, const QString& text)
    {
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (list->topLevelItem(k)->text(column).trimmed() == text) return list->topLevelItem(k);
        return nullptr;
    }

    QString server;
    TempFolder folder;
    MessageRecorder messages{platform::IDYES};
    std::unique_ptr<TdmMain> dm;

private:
    QString savedBase_, savedConfig_;
};

} // namespace zelvar::test
