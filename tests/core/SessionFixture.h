#pragma once
// A data module connected to the embedded server as the demo application schema's
// owner, with an empty event log and message boxes recorded by the test.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <memory>

namespace zelvar::test {

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        savedBase_ = BaseFolder;
        BaseFolder = folder.path() + QStringLiteral("/");
        CurrentUser = appLogon().user;
        CurrentPassword = appLogon().password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase())
            << (messages.shown.isEmpty() ? std::string() : messages.shown.first().text.toStdString());
        messages.shown.clear();
        EventLogLines.clear();
    }
    void TearDown() override
    {
        dm.reset();
        EventLogLines.clear();
        if (!savedBase_.isNull()) BaseFolder = savedBase_;
    }
    // The schema of the demo tables.
    static QString owner() { return appLogon().user.toUpper(); }
    // Runs a statement on the session, failing the test on a database error.
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // Whether the server refuses the statement as a feature it does not have yet
    // (ORA-03001); other outcomes are left to the test.
    bool serverLacks(const QString& text)
    {
        try {
            dm->DB->ExecSQL(text);
        } catch (const EOCINativeError& e) {
            return e.ErrorCode() == 3001;
        } catch (const EDatabaseError&) {
        }
        return false;
    }
    // The fields of the newest event line: date time, kind, tag, tag, message.
    QStringList newestEvent() const
    {
        return EventLogLines.isEmpty() ? QStringList() : EventLogLines.first().split(QLatin1Char('\t'));
    }

    TempFolder folder;
    MessageRecorder messages;
    std::unique_ptr<TdmMain> dm;

private:
    QString savedBase_;
};

} // namespace zelvar::test
