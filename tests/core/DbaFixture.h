#pragma once
// A data module connected to the embedded server as a DBA of the demo database.
#include "SessionFixture.h"

#include "core/DataModule.h"

namespace zelvar::test {

class DbaFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dm->DB->Close();
        CurrentUser = dbaLogon().user;
        CurrentPassword = dbaLogon().password;
        ASSERT_TRUE(ConnectDatabase());
        messages.shown.clear();
        EventLogLines.clear();
    }
    // Runs a statement that may fail (a drop of what an earlier run left).
    void sqlQuietly(const QString& text)
    {
        try {
            dm->DB->ExecSQL(text);
        } catch (const EDatabaseError&) {
        }
    }
    // The first column of the first row of a query, as text.
    QString scalar(const QString& text)
    {
        std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
        q->SQL.SetText(text);
        q->Open();
        return q->IsEmpty() ? QString() : q->Fields(0)->AsString();
    }
    // Every row of a query, its columns as text.
    QList<QStringList> rows(const QString& text)
    {
        std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
        q->SQL.SetText(text);
        q->Open();
        QList<QStringList> out;
        for (; !q->Eof(); q->Next()) {
            QStringList row;
            for (int i = 0; i < q->FieldCount(); ++i)
                row << q->Fields(i)->AsString();
            out << row;
        }
        return out;
    }
};

} // namespace zelvar::test
