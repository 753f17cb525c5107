// The object-tree settings dialog on the embedded server: the schema list from the
// database's users, the type buttons and the schema group of the current server as
// saved in TELO.CFG.
#include "core/SessionFixture.h"

#include "LayoutCheck.h"
#include "shell/BookmarkBar.h"
#include "shell/TreeSetup.h"

#include "core/SettingsDesktop.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace zelvar::test;

namespace {

// Opens the tree settings dialog on a live session, works its widgets and checks what OK puts into
// the option globals and the config file. The dialog takes its starting state from the globals
// when it is built, so the tests set them before constructing it. savedGroup reads the file's text
// itself, so the saved entry and the globals are checked apart. The type buttons are checked for
// their state, for the flags made from them, and for looking different when down.
class TreeSetupTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        savedConfig_ = ConfigFileName;
        // The path has to change before LoadTreeSettings runs, or the settings would be read from
        // the file that was configured before.
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        LoadTreeSettings();
    }
    void TearDown() override
    {
        ConfigFileName = savedConfig_;
        // The group lives in globals, so one left set would otherwise outlast the test.
        SchemaGroupName.clear();
        SchemaGroupMembers.clear();
        SessionFixture::TearDown();
    }
    // The saved [SchemaGroup] entry of the local server.
    QString savedGroup() const
    {
        QFile f(ConfigFileName);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        // The file is Shift-JIS text with CRLF line ends. The prefix <LOCAL>= is 8 characters
        // long, so <LOCAL>=G1 gives G1. A missing file, a missing entry and an empty value all
        // give an empty string.
        for (const QString& line : zelvar::platform::fromSjis(f.readAll()).split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("<LOCAL>="))) return line.mid(8);
        return QString();
    }
    static void check(TfrmTreeSetup& d, const QString& schema)
    {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("clbSchema"));
        const auto found = list->findItems(schema, Qt::MatchExactly);
        // Stops here unless exactly one row matches, so first() is never called on an empty list.
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(found.size(), 1) << schema.toStdString();
        found.first()->setCheckState(Qt::Checked);
    }
    static QLineEdit* groupName(TfrmTreeSetup& d)
    {
        return d.findChild<QLineEdit*>(QStringLiteral("InpGroupName"));
    }

private:
    QString savedConfig_;
};

TEST_F(TreeSetupTest, SchemaListHoldsTheUsersAndPublic)
{
    TfrmTreeSetup d;
    auto* list = d.findChild<QListWidget*>(QStringLiteral("clbSchema"));
    // At least one database user and PUBLIC, which comes last.
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("PUBLIC"));
    EXPECT_EQ(list->findItems(owner(), Qt::MatchExactly).size(), 1);
}

TEST_F(TreeSetupTest, GroupNameDecidesWhatIsSaved)
{
    struct Case {
        QString name;
        bool checkOwner;
        QString saved; // the [SchemaGroup] value; empty: no entry
    };
    // The cases run in order on the same file: G2 replaces G1, and the empty name then has to
    // remove the G2 entry, even though a schema is checked.
    const QList<Case> cases = {
        {QStringLiteral("G1"), false, QStringLiteral("G1")},
        {QStringLiteral("G2"), true, QStringLiteral("G2,") + owner()},
        {QString(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TfrmTreeSetup d;
        groupName(d)->setText(c.name);
        if (c.checkOwner) check(d, owner());
        d.btnOKClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(savedGroup(), c.saved);
        EXPECT_EQ(SchemaGroupName, c.name);
        // A comma stands in the entry only when members follow the name: "G1" has none and the
        // member list is empty, while in "G2," plus the owner it is at index 2 and the list is
        // filled.
        EXPECT_EQ(SchemaGroupMembers.isEmpty(), c.saved.indexOf(u',') < 0);
    }
}

TEST_F(TreeSetupTest, VanishedSchemaIsDroppedAtTheNextOk)
{
    SchemaGroupName = QStringLiteral("G");
    // Only the owner has a row in the list of the database's users, so the other name cannot be
    // carried over at OK.
    SchemaGroupMembers = {QStringLiteral("GONE_LONG_AGO"), owner()};
    TfrmTreeSetup d;
    d.btnOKClick();
    EXPECT_EQ(SchemaGroupMembers, QStringList{owner()});
    EXPECT_EQ(savedGroup(), QStringLiteral("G,") + owner());
}

TEST_F(TreeSetupTest, DeletedGroupSurvivesCancelAndGoesAtOk)
{
    SchemaGroupName = QStringLiteral("G");
    SchemaGroupMembers = {owner()};
    // Puts the group into the file as well, so the last check sees an entry removed and not one
    // that was never there.
    SaveTreeSettings();
    {
        TfrmTreeSetup d;
        d.findChild<QToolButton*>(QStringLiteral("btnDelGroup"))->click();
        EXPECT_TRUE(groupName(d)->text().isEmpty());
        d.reject();
    }
    // The delete button emptied only the name field; the global changes at OK, so reject leaves it
    // alone.
    EXPECT_EQ(SchemaGroupName, QStringLiteral("G"));
    {
        // A later OK keeps the group, with its members.
        TfrmTreeSetup d;
        EXPECT_EQ(groupName(d)->text(), QStringLiteral("G"));
        d.btnOKClick();
        EXPECT_EQ(savedGroup(), QStringLiteral("G,") + owner());
    }
    TfrmTreeSetup d;
    d.findChild<QToolButton*>(QStringLiteral("btnDelGroup"))->click();
    d.btnOKClick();
    EXPECT_TRUE(SchemaGroupName.isEmpty());
    EXPECT_TRUE(savedGroup().isEmpty());
}

TEST_F(TreeSetupTest, SelectAllRaisesEveryTypeFirstAndTheTypesAreSaved)
{
    // Makes btnSetObject3 start raised, so the first click on btnSelectAll meets a mixed state.
    // That click raises every button, and only the second presses them all.
    OptVView = false;
    TfrmTreeSetup d;
    const auto buttons = d.findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^btnSetObject")));
    ASSERT_EQ(buttons.size(), TfrmTreeSetup::ObjectButtonCount);
    EXPECT_FALSE(d.findChild<QToolButton*>(QStringLiteral("btnSetObject3"))->isChecked());
    auto* all = d.findChild<QPushButton*>(QStringLiteral("btnSelectAll"));
    all->click();
    for (QToolButton* b : buttons)
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    all->click();
    for (QToolButton* b : buttons)
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    // Switches off the constraints type alone, after all buttons were pressed.
    d.findChild<QToolButton*>(QStringLiteral("btnSetObject99"))->click();
    d.btnOKClick();
    EXPECT_TRUE(OptVView);
    EXPECT_FALSE(OptVConstraints);
    // Bits 0 to 20 are set, 2097151 in all; with constraints off, no bit from 21 up may be set.
    EXPECT_EQ(ObjectTypeFlags, (1 << 21) - 1);
    LoadTreeSettings();
    EXPECT_FALSE(OptVConstraints);
    // TearDown does not reset the type options, so the test does. The flags are derived from the
    // options and have to be computed again.
    OptVConstraints = true;
    UpdateObjectTypeFlags();
}

} // namespace

namespace {

// The pixels of a widget that differ between two grabs of the same size.
int differingPixels(const QImage& a, const QImage& b)
{
    // Images of different sizes count as wholly different, which also keeps the loop from reading
    // outside b.
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

} // namespace

// A type button held down looks unlike a raised one, with the program's icons as
// without them, so that "すべて選択" raising every button shows.
TEST_F(TreeSetupTest, TypeButtonsShowWhetherTheyAreDown)
{
    auto& images = zelvar::shell::bookmarkImages();
    // A copy, since images refers to the global hook itself, which the loop overwrites.
    const auto saved = images;
    for (const bool withIcons : {false, true}) {
        SCOPED_TRACE(withIcons ? "icons" : "numbers");
        images = withIcons ? std::function<QIcon(int)>([](int) {
            QPixmap pm(16, 16);
            pm.fill(QColor(200, 40, 40));
            return QIcon(pm);
        })
                           : std::function<QIcon(int)>();
        TfrmTreeSetup d;
        d.show();
        auto* b = d.findChild<QToolButton*>(QStringLiteral("btnSetObject1"));
        ASSERT_NE(b, nullptr);
        b->setChecked(true);
        const QImage down = b->grab().toImage();
        b->setChecked(false);
        const QImage up = b->grab().toImage();
        // More than a quarter of the pixels must differ: a button of 32 by 32 needs over 256 of
        // its 1024, so a changed thin border would not be enough.
        EXPECT_GT(differingPixels(down, up), down.width() * down.height() / 4);
        if (withIcons) {
            // Half the types shown, half left out.
            for (int i = 2; i <= 22; i += 2)
                if (auto* other = d.findChild<QToolButton*>(QStringLiteral("btnSetObject%1").arg(i)))
                    other->setChecked(false);
            // Number 99 lies outside the run of 2 to 22 above, so it is raised on its own.
            if (auto* other = d.findChild<QToolButton*>(QStringLiteral("btnSetObject99")))
                other->setChecked(false);
            saveScreenshot(&d, QStringLiteral("treesetup-type-buttons"));
        }
    }
    images = saved;
}
