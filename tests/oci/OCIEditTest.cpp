// Editing query results: records written back by ROWID or by all columns, cached
// updates applied, cancelled and rolled back, update errors.
#include "PackFixture.h"

#include "oci/OCIDataLink.h"

using namespace zelvar::test;

namespace {

class OCIEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        db = openSession(QStringLiteral("EDIT"));
        execQuietly(db.get(), QStringLiteral("DROP TABLE ED_T"));
        exec(db.get(),
             QStringLiteral("CREATE TABLE ED_T (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL, "
                            "D DATE)"));
        for (int i = 1; i <= 5; ++i)
            exec(db.get(), QStringLiteral("INSERT INTO ED_T VALUES (%1, 'n%1', NULL)").arg(i));
        db->Commit();
    }
    QStringList names(const QString& where = QString())
    {
        auto other = openSession(QStringLiteral("EDIT_VIEW"));
        auto q =
            queryOn(other.get(), QStringLiteral("SELECT NAME FROM SYSTEM.ED_T %1 ORDER BY ID").arg(where));
        QStringList out;
        for (q->Open(); !q->Eof(); q->Next())
            out << q->Fields(0)->AsString();
        return out;
    }
    QStringList ownNames()
    {
        auto q = queryOn(db.get(), QStringLiteral("SELECT NAME FROM ED_T ORDER BY ID"));
        QStringList out;
        for (q->Open(); !q->Eof(); q->Next())
            out << q->Fields(0)->AsString();
        return out;
    }
    std::unique_ptr<TOCIDatabase> db;
};

} // namespace

TEST_F(OCIEditTest, EditInsertAndDeleteByRowid)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, T.* FROM ED_T T ORDER BY ID"));
    q->Open();
    int posts = 0;
    q->AfterPost = [&](TDataSet*) { ++posts; };
    q->Next();
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
    EXPECT_TRUE(q->Modified());
    q->FieldByName(QStringLiteral("D"))->SetAsString(QStringLiteral("2026/01/02 03:04:05"));
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed"));
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("new"));
    q->Post();
    EXPECT_FALSE(q->FieldByName(QStringLiteral("ROWID"))->IsNull());
    q->Edit(); // the new record can be changed at once
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("newer"));
    q->Post();
    q->First();
    q->Delete();
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(posts, 3);
    db->Commit();
    EXPECT_EQ(names(), (QStringList{"changed", "n3", "n4", "n5", "newer"}));
    auto d = queryOn(db.get(), QStringLiteral("SELECT D FROM ED_T WHERE ID = 2"));
    d->Open();
    EXPECT_EQ(d->Fields(0)->AsString(), QStringLiteral("2026/01/02 03:04:05"));
}

TEST_F(OCIEditTest, CancelAndFailedPostKeepTheRecord)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, ID, NAME FROM ED_T ORDER BY ID"));
    q->Open();
    q->Insert();
    EXPECT_EQ(q->RecNo(), -1);
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 5);
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->Clear();
    EXPECT_THROW(q->Post(), EOCINativeError); // NOT NULL
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n1"));
    EXPECT_THROW(q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x")), EDatabaseError);
    // A record changed by someone else is not overwritten silently.
    exec(db.get(), QStringLiteral("DELETE FROM ED_T WHERE ID = 1"));
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("lost"));
    EXPECT_THROW(q->Post(), EDatabaseError);
    db->Rollback();
}

TEST_F(OCIEditTest, CachedUpdatesApplyThenRollBack)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, ID, NAME FROM ED_T ORDER BY ID"));
    q->SetCachedUpdates(true);
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("one"));
    q->Post();
    EXPECT_EQ(q->UpdateStatus(), usModified);
    q->Next();
    q->Delete();
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(6);
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("six"));
    q->Post();
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(ownNames(), (QStringList{"n1", "n2", "n3", "n4", "n5"})); // nothing written yet
    q->ApplyUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(ownNames(), (QStringList{"one", "n3", "n4", "n5", "six"}));
    EXPECT_TRUE(db->InTransaction());
    db->Rollback();
    EXPECT_EQ(names(), (QStringList{"n1", "n2", "n3", "n4", "n5"}));
}

TEST_F(OCIEditTest, CancelUpdatesPutsRecordsBackInPlace)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, ID, NAME FROM ED_T ORDER BY ID"));
    q->SetCachedUpdates(true);
    q->Open();
    q->Next();
    q->Delete();
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    q->Post();
    q->CancelUpdates();
    QStringList seen;
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName(QStringLiteral("NAME"))->AsString();
    EXPECT_EQ(seen, (QStringList{"n1", "n2", "n3", "n4", "n5"}));
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_F(OCIEditTest, UpdateErrorsCanSkipOrFailTheWholeApply)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, ID, NAME FROM ED_T ORDER BY ID"));
    q->SetCachedUpdates(true);
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("first"));
    q->Post();
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(2); // duplicate key
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("dup"));
    q->Post();
    int errors = 0;
    q->OnUpdateError = [&](TDataSet*, const EDatabaseError& e, TUpdateKind kind, TUpdateAction& action) {
        ++errors;
        EXPECT_EQ(kind, ukInsert);
        action = uaFail;
    };
    EXPECT_THROW(q->ApplyUpdates(), EOCINativeError);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(ownNames().first(), QStringLiteral("n1")); // the first change was undone too
    q->OnUpdateError = [&](TDataSet*, const EDatabaseError&, TUpdateKind, TUpdateAction& action) {
        action = uaSkip;
    };
    q->ApplyUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(ownNames(), (QStringList{"first", "n2", "n3", "n4", "n5"}));
    db->Rollback();
}

TEST_F(OCIEditTest, UpdateObjectWritesWithEveryColumnInTheCondition)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT ID, NAME, D FROM ED_T ORDER BY ID"));
    TOCIUpdateSQL update;
    q->Open();
    update.GenerateFor(q.get(), QStringLiteral("ED_T"));
    EXPECT_TRUE(
        update.ModifySQL.Text().contains(QStringLiteral("(D = :OLD_D OR (D IS NULL AND :OLD_D IS NULL))")));
    q->UpdateObject = &update;
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("via update object"));
    q->Post();
    q->Last();
    q->Delete();
    db->TransactionManager().AutoCommit = true;
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("seven"));
    q->Post(); // committed at once, with the changes before it
    db->TransactionManager().AutoCommit = false;
    EXPECT_EQ(names(), (QStringList{"via update object", "n2", "n3", "n4", "seven"}));
}

TEST_F(OCIEditTest, WithoutRowidAndTableTheRecordIsRefused)
{
    auto q = queryOn(db.get(), QStringLiteral("SELECT A.ID, B.NAME FROM ED_T A, ED_T B WHERE A.ID = B.ID"));
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    EXPECT_THROW(q->Post(), EDatabaseError);
    q->Cancel();
}
