// The LOB editor against the embedded server: how BLOB values are classified and
// shown, CLOB edits written back by ROWID (through the result grid's edit button too),
// the read-only caption, the default placement and a failed load put back.
#include "core/SessionFixture.h"

#include "components/DBVGrid.h"
#include "components/EditorEx.h"
#include "core/LobWrites.h"
#include "oci/OCIDataSet.h"
#include "platform/IniFile.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/LobEditor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

using namespace zelvar::test;

namespace {

// Each test starts from a freshly made table LE_T with one committed row: ID 1, B NULL and C
// 'first text'. ConfigFileName points at a file in the test's folder meanwhile, so window
// placements are read and written there.
class LobEditorTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function, so it has
        // to be asked for here before dm is used.
        if (HasFatalFailure() || IsSkipped()) return;
        // Stays a null string when SetUp stopped earlier, which is how TearDown knows there is no
        // name to put back.
        savedConfig_ = ConfigFileName;
        ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
        // The table is absent on a first run and may be left over from a broken one, so a failing
        // DROP is ignored.
        execQuietly(dm->DB, QStringLiteral("DROP TABLE LE_T"));
        sql(QStringLiteral("CREATE TABLE LE_T (ID NUMBER PRIMARY KEY, B BLOB, C CLOB)"));
        sql(QStringLiteral("INSERT INTO LE_T VALUES (1, NULL, 'first text')"));
        dm->DB->Commit();
    }
    void TearDown() override
    {
        // The query was created through dm, so it is released before the base fixture takes its
        // part down.
        query.reset();
        if (!savedConfig_.isNull()) ConfigFileName = savedConfig_;
        SessionFixture::TearDown();
    }
    // The ROWID as text, the form in which the editor and the LOB writers are told which row to
    // change. The row must exist, as the first record is read without a check.
    QString rowId(int id)
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT ROWID FROM LE_T WHERE ID = %1").arg(id));
        q->Open();
        return q->Fields(0)->AsString();
    }
    // Stores the bytes in B of row 1 by way of a file, the way a user's load does. A failed ASSERT
    // here ends only this helper, not the test that called it.
    void setBlob(const QByteArray& bytes)
    {
        const QString path = folder.file(QStringLiteral("in.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closed before the load so that the buffered bytes are in the file when it is read by
        // path.
        f.close();
        // A NULL BLOB has no locator to write through, so the column is initialised before the
        // file is written into it.
        ASSERT_TRUE(InitBlobColumn(owner() + QStringLiteral(".LE_T"), QStringLiteral("B"), rowId(1)));
        ASSERT_TRUE(WriteBlobFromFile(owner(), QStringLiteral("LE_T"), QStringLiteral("B"), path, rowId(1)));
    }
    // Reads B with a query of its own, so the result is what the table holds and not what an open
    // editor or its query still remembers.
    QByteArray blob()
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT B FROM LE_T WHERE ID = 1"));
        q->Open();
        return q->Fields(0)->AsBytes();
    }
    // A LOB editor on column B or C of row 1, shown.
    std::unique_ptr<TfrmLobEditor> open(const QString& column, bool editable = true)
    {
        // Kept in the fixture, not in a local: the editor is handed a field of this query, which
        // has to stay open after the function returns.
        query = dm->CreateQuery();
        query->SQL.SetText(QStringLiteral("SELECT ROWID, ID, B, C FROM LE_T WHERE ID = 1"));
        query->Open();
        auto editor = std::make_unique<TfrmLobEditor>();
        // The field, ROWID, owner, table and editable flag are all set before FormShow, which is
        // called directly in place of the window's show event.
        editor->SetField(query->FieldByName(column));
        editor->SetRowId(rowId(1));
        editor->SetOwnerName(owner());
        editor->SetTableName(QStringLiteral("LE_T"));
        editor->SetEditable(editable);
        editor->FormShow();
        return editor;
    }
    // An 8 by 8 blue image encoded in memory. The result of save is not looked at, so a format
    // that Qt cannot write gives bytes that are no picture.
    static QByteArray picture(const char* format)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    // Asks the tab bar and not the page: a QTabWidget hides the pages that are not current, so a
    // page's own visibility would not tell whether its tab is offered.
    static bool shownTab(const TfrmLobEditor& e, QWidget* tab)
    {
        return e.pcLob->isTabVisible(e.pcLob->indexOf(tab));
    }

    std::unique_ptr<TOCIQuery> query;

private:
    QString savedConfig_;
};

} // namespace

TEST_F(LobEditorTest, NullBlobOffersOnlyLoadingFromAFile)
{
    // No setBlob before this, so B is still the NULL of SetUp.
    auto e = open(QStringLiteral("B"));
    EXPECT_EQ(e->pcLob->currentWidget(), e->tabOthers);
    EXPECT_FALSE(shownTab(*e, e->tabClob));
    EXPECT_FALSE(shownTab(*e, e->tabBinary));
    EXPECT_FALSE(shownTab(*e, e->tabBlob));
    EXPECT_TRUE(e->btnLoadToFile->isEnabled());
    EXPECT_FALSE(e->btnSaveToFile->isEnabled());
    // For a child widget isHidden means explicitly hidden, so the check does not depend on the
    // window being on the screen.
    EXPECT_TRUE(e->btnOK->isHidden());
    EXPECT_EQ(e->windowTitle(), QStringLiteral("BLOB項目の編集 - B"));
    // The same NULL value without editing loses the load button as well.
    auto readOnly = open(QStringLiteral("B"), false);
    EXPECT_FALSE(readOnly->btnLoadToFile->isEnabled());
}

TEST_F(LobEditorTest, BlobsAreShownByTheirKind)
{
    QByteArray exif = picture("JPEG");
    // Makes sure that the change of a single byte below turns the JFIF marker into the Exif one.
    ASSERT_TRUE(exif.startsWith("\xFF\xD8\xFF\xE0"));
    // The bytes now begin FF D8 FF E1 in place of FF D8 FF E0. The case expects a hex dump, so the
    // fourth byte decides whether a JPEG is shown as a picture.
    exif[3] = '\xE1';
    const struct {
        const char* name;
        QByteArray bytes;
        int tab; // 1 text, 2 hex dump, 3 picture
        QString caption;
    } cases[] = {
        {"BMP", picture("BMP"), 3, QStringLiteral(" BMP イメージ ")},
        {"JFIF", picture("JPEG"), 3, QStringLiteral(" JPEG イメージ ")},
        {"Exif", exif, 2, QStringLiteral(" バイナリ値 ")},
        {"text", QByteArray("first line\r\nsecond line\r\n"), 1, QStringLiteral(" 文字列 ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setBlob(c.bytes);
        auto e = open(QStringLiteral("B"));
        EXPECT_TRUE(messages.shown.isEmpty());
        QWidget* tabs[] = {e->tabClob, e->tabBinary, e->tabBlob};
        // The tab numbers count from 1 and i from 0: for a picture, c.tab is 3 and only i = 2,
        // tabBlob, may be visible.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shownTab(*e, tabs[i]), i + 1 == c.tab);
        EXPECT_EQ(e->pcLob->currentWidget(), tabs[c.tab - 1]);
        EXPECT_EQ(e->pcLob->tabText(e->pcLob->currentIndex()), c.caption);
        if (c.tab == 3) EXPECT_EQ(e->imgBlob->pixmap().size(), QSize(8, 8));
        if (c.tab == 1) {
            EXPECT_TRUE(e->TextEditor->isReadOnly());
            // The CR LF pairs come out as the editor's LF, and the line break at the end of the
            // value gives no empty third line.
            EXPECT_EQ(e->TextEditor->text(), QStringLiteral("first line\nsecond line"));
        }
        EXPECT_TRUE(e->btnSaveToFile->isEnabled());
    }
    // the temporary copies are gone
    EXPECT_TRUE(QDir(BaseFolder + QStringLiteral("TEMP")).entryList(QDir::Files).isEmpty());
}

TEST_F(LobEditorTest, TwentyBytesOfNoKnownKindGiveTwoDumpLines)
{
    // The values 0 to 19 are control characters, so they pass neither as text nor as a picture. At
    // 16 bytes a line, 20 bytes make one full line and one of four.
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes += char(i);
    setBlob(bytes);
    auto e = open(QStringLiteral("B"));
    const QStringList lines = e->BinaryEditor->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    // Sixteen pairs of digits with 15 blanks between them take 47 columns and four more blanks
    // follow, so the character part starts at column 51. Unprintable bytes show as dots.
    EXPECT_EQ(lines[0],
              QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    ") + QString(16, u'.'));
    // The 11 columns of the four pairs are padded to the same 51, which keeps the dots under those
    // of the full line.
    EXPECT_EQ(lines[1], QStringLiteral("10 11 12 13").leftJustified(51, u' ') + QStringLiteral("...."));
    EXPECT_TRUE(e->BinaryEditor->isReadOnly());
}

TEST_F(LobEditorTest, ClobEditsAreWrittenAndAnEmptiedTextLeavesAnEmptyClob)
{
    auto e = open(QStringLiteral("C"));
    EXPECT_EQ(e->TextEditor->text(), QStringLiteral("first text"));
    // Filling the editor with the stored text must not count as an edit.
    EXPECT_FALSE(e->btnOK->isEnabled());
    e->TextEditor->setText(QStringLiteral("新しい\n値"));
    EXPECT_TRUE(e->btnOK->isEnabled());
    // A click on a disabled button does nothing in Qt, so the write depends on the change above
    // having enabled it.
    e->btnOK->click();
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT C FROM LE_T WHERE ID = 1"));
    q->Open();
    // The editor's single LF is stored as CR LF.
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("新しい\r\n値"));

    e = open(QStringLiteral("C"));
    e->TextEditor->setText(QString());
    e->btnOK->click();
    q->Close();
    // Read as a string, an empty CLOB and a NULL one look alike, so the statement itself reports
    // which of the two is stored.
    q->SQL.SetText(QStringLiteral("SELECT C, CASE WHEN C IS NULL THEN 1 ELSE 0 END FROM LE_T WHERE ID = 1"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QString());
    EXPECT_EQ(q->Fields(1)->AsInteger(), 0); // an empty CLOB, not NULL
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(LobEditorTest, OpenedWithoutEditingTheWindowIsReadOnly)
{
    auto e = open(QStringLiteral("C"), false);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("CLOB項目の編集 - C [読み取り専用]"));
    EXPECT_TRUE(e->TextEditor->isReadOnly());
    // Runs the change handler by hand, as if the text had changed: OK must stay disabled even
    // then.
    e->TextEditorChange();
    EXPECT_FALSE(e->btnOK->isEnabled());
}

TEST_F(LobEditorTest, DefaultPlacementIsCentredAndTheClosedPlacementIsKept)
{
    // Neither a field nor FormShow is needed, as the constructor sets the placement.
    auto e = std::make_unique<TfrmLobEditor>();
    EXPECT_EQ(e->size(), QSize(715, 550));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Halving the sizes can round by a pixel on each axis, hence a distance of up to 2.
    EXPECT_LE((e->geometry().center() - centre).manhattanLength(), 2);
    e->setGeometry(40, 50, 600, 400);
    // The placement is in the file once the editor is destroyed, so the file is read only after
    // this.
    e.reset();
    TIniFile ini(ConfigFileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ShowLob"), QStringLiteral("Width"), 0), 600);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ShowLob"), QStringLiteral("Top"), 0), 50);
    e = std::make_unique<TfrmLobEditor>();
    EXPECT_EQ(e->geometry(), QRect(40, 50, 600, 400));
}

TEST_F(LobEditorTest, AFailedLoadPutsThePreviousValueBack)
{
    // Nine characters and the byte 01, with the length given as 10.
    setBlob(QByteArray("old bytes\x01", 10));
    auto e = open(QStringLiteral("B"));
    // The handler answers in place of the file dialog with a path where no file exists, so the
    // load fails after a file was chosen. The handler returned here is put back afterwards, so
    // that later tests are not answered by this one.
    auto previous = zelvar::sqleditor::setLobFileDialogHandler(
        [this](QFileDialog&) { return folder.file(QStringLiteral("missing.bmp")); });
    e->btnLoadToFileClick();
    zelvar::sqleditor::setLobFileDialogHandler(previous);
    EXPECT_EQ(blob(), QByteArray("old bytes\x01", 10));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("ＢＬＯＢ項目の更新に失敗しました！\r\n更新前の状態に戻します。"));
    EXPECT_TRUE(QDir(BaseFolder + QStringLiteral("TEMP")).entryList(QDir::Files).isEmpty());

    // a file that is there replaces the value
    const QString path = folder.file(QStringLiteral("new.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("new");
    f.close();
    // Emptied so that the count at the end covers the second load alone, which also gives one
    // message.
    messages.shown.clear();
    e = open(QStringLiteral("B"));
    previous = zelvar::sqleditor::setLobFileDialogHandler([&](QFileDialog&) { return path; });
    e->btnLoadToFileClick();
    zelvar::sqleditor::setLobFileDialogHandler(previous);
    EXPECT_EQ(blob(), QByteArray("new"));
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(LobEditorTest, TheGridsEditButtonOpensTheEditorOnTheCurrentRow)
{
    // With two rows the test can tell a write to the current row from one to the first row or to
    // both.
    sql(QStringLiteral("INSERT INTO LE_T VALUES (2, NULL, 'second')"));
    dm->DB->Commit();
    TDBGridFrame frame;
    frame.SetOwnerName(owner());
    frame.SetTableName(QStringLiteral("LE_T"));
    frame.qyTableView->SQL.SetText(QStringLiteral("SELECT ROWID, ID, C FROM LE_T ORDER BY ID"));
    frame.qyTableView->Open();
    // The rows are ordered by ID, so the last one is row 2.
    frame.qyTableView->Last();
    // Columns count from 0: ROWID, ID, C.
    frame.DBGrid->SetSelectedIndex(2);
    QString title;
    // Runs while the button's click is being handled and plays the user: it edits the text and
    // presses OK. The title is copied out because no editor is open any more when the click
    // returns.
    auto previous = zelvar::sqleditor::setLobEditorHandler([&](TfrmLobEditor& editor) {
        title = editor.windowTitle();
        EXPECT_EQ(zelvar::sqleditor::openLobEditor(), &editor);
        editor.TextEditor->setText(QStringLiteral("changed"));
        editor.btnOK->click();
    });
    frame.DBGridEditButtonClick();
    zelvar::sqleditor::setLobEditorHandler(previous);
    EXPECT_EQ(title, QStringLiteral("CLOB項目の編集 - C"));
    EXPECT_EQ(zelvar::sqleditor::openLobEditor(), nullptr);
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT C FROM LE_T ORDER BY ID"));
    q->Open();
    // Row 1 keeps its text, which shows that the ROWID came from the grid's current record.
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("first text"));
    q->Next();
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("changed"));
}
