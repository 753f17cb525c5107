/*
 * Checks how named items are written to and read from a settings store, which is either an INI
 * file or registry-style settings. The fixture sets up a manager with one item, and the tests work
 * through the filer the manager hands out for that item's name. Where the stored form matters, the
 * section is read straight from the file, past the manager, so that a fault shared by writing and
 * reading still shows. Errors do not reach the tests as exceptions but as recorded messages. The
 * later tests restore a component's properties, from good and from damaged data, and switch the
 * same manager to the registry store.
 */
#include "SettingsFixture.h"

#include "core/RegManager.h"

#include "core/SettingsWindow.h"
#include "core/ShellHooks.h"
#include "platform/IniFile.h"
#include <QSettings>

namespace {

// A page set-up component as the print preview would have it.
class PageSetup : public QObject {
    Q_OBJECT
    Q_PROPERTY(int MarginLeft MEMBER marginLeft)
    Q_PROPERTY(int MarginTop MEMBER marginTop)
    Q_PROPERTY(QString Header MEMBER header)
    Q_PROPERTY(bool Landscape MEMBER landscape)
public:
    // The MEMBER properties let Qt's meta-object system read and set these fields by name, without
    // accessor methods.
    int marginLeft = 10;
    int marginTop = 10;
    QString header;
    bool landscape = false;
};

class RegManagerTest : public zelvar::test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        manager.RegType = rtIni;
        manager.IniFileName = ConfigFileName;
        TRegItem* item = manager.RegItems().Add();
        item->Name = QStringLiteral("PrinterSetup");
        item->Section = QStringLiteral("PrinterSetup");
        // The ident is the key of a single value and the prefix of the keys of longer ones, such
        // as 1_c, 1_d0 and 1_ItemCount.
        item->Ident = QStringLiteral("1");
    }
    // Asks for the item by name on each call, so a test that asked for another name gets back to
    // this one.
    TRegFiler* filer() { return manager.GetFiler(QStringLiteral("PrinterSetup")); }
    QStringList section(const QString& name)
    {
        QStringList values;
        TIniFile(ConfigFileName).ReadSectionValues(name, values);
        return values;
    }
    TRegManager manager;
};

} // namespace

TEST_F(RegManagerTest, StreamsAreFramedInHexLinesOf64Digits)
{
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes.append(char(i * 7));
    filer()->WriteStream(bytes);
    const QStringList values = section(QStringLiteral("PrinterSetup"));
    // 100 bytes make 200 hex digits, which is three lines of 64 and one of 8; the count line makes
    // it five entries. The 5 added to the lengths below is the key with its equals sign, as in
    // "1_d0=".
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[0], QStringLiteral("1_c=4"));
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(values[n + 1].size(), 5 + 64) << n;
    EXPECT_EQ(values[4].size(), 5 + 8);
    // The first bytes are 0, 7, 14, 21 and 28, written as two upper-case digits each.
    EXPECT_TRUE(values[1].startsWith(QStringLiteral("1_d0=00070E151C")));
    QByteArray back;
    filer()->ReadStream(back);
    EXPECT_EQ(back, bytes);

    // A shorter stream removes the surplus lines; an empty one removes the count too.
    filer()->WriteStream(bytes.left(40));
    // 40 bytes are 80 digits: two data lines and the count.
    EXPECT_EQ(section(QStringLiteral("PrinterSetup")).size(), 3);
    filer()->WriteStream(QByteArray());
    EXPECT_TRUE(section(QStringLiteral("PrinterSetup")).isEmpty());
}

TEST_F(RegManagerTest, BadHexDigitsGiveZeroBytes)
{
    writeConfig({"[PrinterSetup]", "1_c=1", "1_d0=41ZZ42"});
    QByteArray back("x");
    filer()->ReadStream(back);
    // The pair ZZ becomes one zero byte and the pairs after it keep their place. Reading appends
    // to what the array already holds, hence the leading x. The length is given because the zero
    // byte would otherwise end the literal.
    EXPECT_EQ(back, QByteArray("xA\0B", 4));
}

TEST_F(RegManagerTest, StringListsShrinkAndVanish)
{
    filer()->WriteStrings({"a", "b", "c"});
    filer()->WriteStrings({"only"});
    // The second, shorter list must take Item1 and Item2 of the first one with it.
    EXPECT_EQ(section(QStringLiteral("PrinterSetup")), QStringList({"1_ItemCount=1", "1_Item0=only"}));
    // Unlike a stream, a string list replaces what the caller's variable held.
    QStringList read{"old"};
    filer()->ReadStrings(read);
    EXPECT_EQ(read, QStringList({"only"}));
    filer()->WriteStrings({});
    EXPECT_TRUE(section(QStringLiteral("PrinterSetup")).isEmpty());
}

TEST_F(RegManagerTest, ValuesOfTheCurrentItem)
{
    TRegItem* item = manager.RegItems().FindItem(QStringLiteral("printersetup")); // any case
    ASSERT_NE(item, nullptr);
    // Nothing is stored under the item's ident yet, so each read falls back to the default and
    // converts its text.
    for (auto [def, expected] :
         {std::pair{"yes", true}, {"True", true}, {"1", true}, {"no", false}, {"", false}}) {
        item->DefaultValue = QString::fromLatin1(def);
        EXPECT_EQ(filer()->ReadBool(), expected) << def;
    }
    item->DefaultValue = QStringLiteral("12");
    EXPECT_EQ(filer()->ReadInteger(), 12);
    filer()->WriteString(QStringLiteral("abc"));
    // A stored value wins over the default even when it is no number: "abc" reads as 0, not as the
    // default 12.
    EXPECT_EQ(filer()->ReadInteger(), 0);
    EXPECT_EQ(filer()->ReadString(), QStringLiteral("abc"));
    filer()->WriteBool(true);
    EXPECT_EQ(filer()->ReadValue(QStringLiteral("PrinterSetup"), QStringLiteral("1"), QString()),
              QStringLiteral("1"));
    // An empty section name gives the caller's default, although a value is stored under this
    // ident.
    EXPECT_EQ(filer()->ReadValue(QString(), QStringLiteral("1"), QStringLiteral("d")), QStringLiteral("d"));

    zelvar::core::FontSpec font;
    font.font.setFamily(QStringLiteral("Noto Sans CJK JP"));
    font.font.setPointSize(9);
    font.font.setItalic(true);
    font.color = zelvar::core::clNavy;
    filer()->WriteFont(font);
    zelvar::core::FontSpec back;
    filer()->ReadFont(back);
    EXPECT_EQ(back.font.family(), font.font.family());
    EXPECT_EQ(back.font.pointSize(), 9);
    EXPECT_TRUE(back.font.italic());
    EXPECT_EQ(back.color, zelvar::core::clNavy);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RegManagerTest, UnknownItemsAndStoresShowErrors)
{
    // An unknown name still yields a filer that can be called. It has no current item and reads as
    // empty, and the three calls show one message between them.
    TRegFiler* f = manager.GetFiler(QStringLiteral("Nothing"));
    EXPECT_EQ(f->CurrentItem(), nullptr);
    EXPECT_EQ(f->ReadString(), QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("[' Nothing '] is invalid.")));

    // Without a file name the write ends in a message, and no file appears.
    manager.IniFileName.clear();
    filer()->WriteString(QStringLiteral("x"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("can not create Inifile object.")));
    EXPECT_FALSE(QFile::exists(ConfigFileName));
}

TEST_F(RegManagerTest, ComponentsRoundTripAndSurviveDamage)
{
    PageSetup setup;
    setup.marginLeft = 25;
    setup.header = QStringLiteral("見出し");
    setup.landscape = true;
    filer()->WriteComponent(&setup);

    // The main window's store and page set-up component, as the shell installs them.
    struct MainForm : zelvar::core::MainFormHooks {
        TRegManager* store = nullptr;
        TRegManager* RegManager() override { return store; }
    } mainForm;
    mainForm.store = &manager;
    manager.IniFileName.clear(); // set from ConfigFileName on restoring
    PageSetup restored;
    // The form without arguments takes its store from the main form and its target from the page
    // set-up hook, so both must be in place before the call.
    zelvar::core::setMainForm(&mainForm);
    zelvar::core::setPrinterSetupComponent(&restored);
    RestorePrinterSetup();
    zelvar::core::setMainForm(nullptr);
    EXPECT_EQ(restored.marginLeft, 25);
    EXPECT_EQ(restored.marginTop, 10);
    EXPECT_EQ(restored.header, QStringLiteral("見出し"));
    EXPECT_TRUE(restored.landscape);

    // These five bytes are no component data. The margin of 3 differs from the class's own 10, so
    // a reset to defaults would show as well as a wrong value.
    writeConfig({"[PrinterSetup]", "1_c=1", "1_d0=0102030405"});
    PageSetup untouched;
    untouched.marginLeft = 3;
    RestorePrinterSetup(manager, &untouched);
    EXPECT_EQ(untouched.marginLeft, 3);

    writeConfig({"[PrinterSetup]", "1_c=0"});
    RestorePrinterSetup(manager, &untouched);
    EXPECT_EQ(untouched.marginLeft, 3);
}

TEST_F(RegManagerTest, RegistryStoreKeepsValuesPerUser)
{
    // Sends Qt's user-scope INI settings into the test's folder, so that the user's own settings
    // are not touched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.file(QStringLiteral("user")));
    manager.RegType = rtReg;
    manager.RegDir = QStringLiteral("Software\\Zelvar");
    filer()->WriteString(QStringLiteral("値"));
    EXPECT_EQ(filer()->ReadString(), QStringLiteral("値"));
    filer()->WriteStream(QByteArray("\x01\x02\xFF", 3));
    QByteArray back;
    filer()->ReadStream(back);
    EXPECT_EQ(back, QByteArray("\x01\x02\xFF", 3));
    filer()->DeleteValue(QStringLiteral("PrinterSetup"), QStringLiteral("1"));
    // The default "none" tells a deleted value from one that is stored as empty text.
    EXPECT_EQ(filer()->ReadValue(QStringLiteral("PrinterSetup"), QStringLiteral("1"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_FALSE(QFile::exists(ConfigFileName));

    // Without a registry directory the read gives an empty string and one message.
    manager.RegDir.clear();
    EXPECT_EQ(filer()->ReadString(), QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("can not create Registry object.")));
}

#include "RegManagerTest.moc"
