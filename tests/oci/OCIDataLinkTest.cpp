// Data sources and links: what a grid is told, and that it fetches only its window.
#include "PackFixture.h"

#include "oci/OCIDataLink.h"

using namespace zelvar::test;

namespace {

// Logs each notification a data link receives as a short text, so that a test can compare the
// exact order of calls. The test puts a 25-row link on a 512-row query and then opens, scrolls,
// edits, moves with controls disabled and closes. It clears the log before each of the later
// steps, so a comparison covers that step alone.
class RecordingLink : public TDataLink {
public:
    QStringList events;

protected:
    void ActiveChanged() override { events << QStringLiteral("active:%1").arg(Active()); }
    void DataSetChanged() override { events << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { events << QStringLiteral("scrolled:%1").arg(distance); }
    void EditingChanged() override { events << QStringLiteral("editing:%1").arg(Editing()); }
    void LayoutChanged() override { events << QStringLiteral("layout"); }
    void RecordChanged(TField* field) override
    {
        events << QStringLiteral("record:%1").arg(field ? field->FieldName() : QStringLiteral("-"));
    }
    void UpdateData() override { events << QStringLiteral("update"); }
};

} // namespace

TEST(OCIDataLink, GridWindowFollowsTheCursorAndFetchesOnlyWhatItShows)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("LINK"));
    execQuietly(db.get(), QStringLiteral("DROP TABLE LNK_T"));
    exec(db.get(), QStringLiteral("CREATE TABLE LNK_T (N NUMBER(9), S VARCHAR2(10))"));
    exec(db.get(), QStringLiteral("INSERT INTO LNK_T VALUES (1, 'a')"));
    // Each pass copies all rows with N raised by the current maximum, doubling the table: 1, 2, 4
    // and so on up to 2^9 = 512, with N running from 1 without gaps.
    for (int i = 0; i < 9; ++i)
        exec(db.get(),
             QStringLiteral("INSERT INTO LNK_T SELECT N + (SELECT MAX(N) FROM LNK_T), S FROM LNK_T"));
    db->Commit(); // 512 rows

    auto q = queryOn(db.get(), QStringLiteral("SELECT ROWID, N, S FROM LNK_T ORDER BY N"));
    // Ten does not divide the window's 25 rows, so filling it takes three fetches and leaves 30
    // rows read.
    q->FetchParams.RowsetSize = 10;
    TDataSource source;
    RecordingLink link;
    link.SetBufferCount(25);
    link.SetDataSource(&source);
    source.SetDataSet(q.get());
    int dataChanges = 0;
    source.OnDataChange = [&](TDataSource*, TField*) { ++dataChanges; };
    q->Open();
    EXPECT_EQ(link.events.first(), QStringLiteral("active:1"));
    EXPECT_EQ(link.RecordCount(), 25);
    EXPECT_EQ(q->RowsFetched(), 30); // one screen, in whole rowsets
    // The grid draws each record of its window.
    QStringList drawn;
    for (int i = 0; i < link.RecordCount(); ++i) {
        link.SetActiveRecord(i);
        drawn << q->FieldByName(QStringLiteral("N"))->AsString();
    }
    // Drawing moved the link's active record to 24. It goes back to 0, where the cursor stands,
    // before the query moves.
    link.SetActiveRecord(0);
    EXPECT_EQ(drawn.first(), QStringLiteral("1"));
    EXPECT_EQ(drawn.last(), QStringLiteral("25"));
    link.events.clear();
    // From record 0 the cursor goes to record 30. The window showed 0 to 24, so it shifts by just
    // 6 to show 6 to 30, with the cursor on its last row, 24.
    q->MoveBy(30);
    EXPECT_EQ(link.events, (QStringList{"scrolled:6"}));
    EXPECT_EQ(link.ActiveRecord(), 24);
    EXPECT_EQ(link.FirstRecord(), 6);
    link.events.clear();
    q->Edit();
    q->FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("z"));
    q->Post();
    // The update comes before editing ends, while a control can still hand its pending text to the
    // record.
    EXPECT_EQ(link.events, (QStringList{"editing:1", "record:S", "update", "editing:0", "changed"}));
    link.events.clear();
    q->DisableControls();
    // A hundred moves with controls disabled log nothing, and enabling them sends one change for
    // the lot.
    for (int i = 0; i < 100; ++i)
        q->Next();
    EXPECT_TRUE(link.events.isEmpty());
    q->EnableControls();
    EXPECT_EQ(link.events, (QStringList{"changed"}));
    EXPECT_EQ(link.ActiveRecord(), 24);
    EXPECT_GT(dataChanges, 0);
    link.events.clear();
    q->Close();
    EXPECT_EQ(link.events, (QStringList{"active:0"}));
    // Undoes the posted edit; the table and its 512 rows were committed earlier and stay.
    db->Rollback();
}
