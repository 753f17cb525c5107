// Every section's keys, forms and defaults: what a missing file gives, what
// unreadable values give, and that a load followed by a save keeps the file's bytes.
#include "SettingsFixture.h"

#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "core/SettingsWindow.h"

#include <QPrinter>
#include <functional>

namespace {

// One row of the table that the first three section tests run through. Each row pairs a loader
// with its saver, so a new section is covered by all three tests as soon as it has a row.
struct SectionCase {
    // Appears in the failure trace only; the section names used in the file come from the
    // defaults.
    const char* name;
    std::function<void()> load;
    std::function<void()> save;
    // The section as the saver writes it after loading a missing file; "<B>" stands
    // for BaseFolder.
    QStringList defaults;
    // Keys whose form is Text: any value is readable.
    QStringList textKeys;
};

// The table is built on each call, and its rows are compared with the whole file text. The
// defaults must therefore list every key in the order in which the saver writes it. A row may span
// several sections, as Placement does with Window, DatabaseForm and Preview.
std::vector<SectionCase> sectionCases()
{
    return {
        {"Folder",
         LoadFolderSettings,
         SaveFolderSettings,
         {"[Folder]", "OutFolder=<B>DATA", "AddColName=1", "AddRecNo=0", "DefType=0"},
         {"OutFolder"}},
        {"DefOutput",
         LoadDefOutputSettings,
         SaveDefOutputSettings,
         {"[DefOutput]", "OutputSchema=0", "OutputData=0", "Pict=1", "Extent=1", "AddGrant=0", "AddIndex=0",
          "AddColumn=1", "AddForce=0", "AddDefOff=0", "AddCommit=0", "FileFolder=<B>SQL", "FileExt=SQL",
          "DefFolder=<B>DOC", "DefFile=<B>Default.def", "FavoritesFolder=<B>FAVORITES"},
         {"FileFolder", "FileExt", "DefFolder", "DefFile", "FavoritesFolder"}},
        {"SQLFormater",
         LoadFormatterSettings,
         SaveFormatterSettings,
         {"[SQLFormater]", "ReturnBeforeAnd=1", "ReturnBeforeComma=1", "FieldIndentCount=4",
          "KakkoIndentCount=1", "IndentChar=0", "KeywordCase=0"},
         {}},
        {"Complement",
         LoadComplementSettings,
         SaveComplementSettings,
         {"[Complement]", "CompComma=1", "CompFunction=1", "CompCtrlSpace=1", "CompCtrlT=1", "CompCtrlD=1",
          "CompKeyword=1", "CompDic=1", "CompSynonym=0", "CompColumnSort=0", "CompObjectStr=11111111111111",
          "CompWindowColor=clWindow", "CompLine=6"},
         {"CompObjectStr"}},
        {"Button",
         LoadButtonSettings,
         SaveButtonSettings,
         {"[Button]", "Dbms_Output=0", "ShowEditorButton=0"},
         {}},
        {"SQLBuilder",
         LoadBuilderSettings,
         SaveBuilderSettings,
         {"[SQLBuilder]",          "KeywordCase=1",   "TableCase=1",       "ItemCase=1",
          "AliasCase=1",           "KeywordAlign=0",  "CommaSeparator=1",  "AndSeparator=1",
          "OraSyntaxUsed=1",       "AddOwner=0",      "SeparateLine=1",    "SingleItem=1",
          "AliasMethod=1",         "Arrangement=0",   "Emphasis=0",        "ItemHeight=0",
          "TextWidth=0",           "DefTblWidth=120", "Crevice=40",        "RightMargin=70",
          "DiagramColor=clSilver", "AutoLink=0",      "LinkColor=clBlack", "GridStyle=0",
          "StripColor=clAqua"},
         {}},
        {"DeskTop",
         LoadDeskTopSettings,
         SaveDeskTopSettings,
         {"[DeskTop]", "ShowTaskBar=1", "AutoTaskChange=0", "FixButtonWidth=0", "ButtonWidth=100",
          "SendsInStatusBar=0", "TaskBarPos=0", "ShowBookmark=1", "BookmarkStyle=0", "BookmarkPos=0",
          "BookmarkHeight=50", "BookmarkWidth=50", "ShowLogo=1", "ShowBmp=0", "BmpType=1",
          "BmpFile=", "DispTopColor=clBlack"},
         {"BmpFile"}},
        {"TreeSetup",
         LoadTreeSettings,
         SaveTreeSettings,
         {"[TreeSetup]",     "VTable=1",         "VIndex=1",       "VView=1",       "VJavaSource=1",
          "VJavaClass=1",    "VJavaResource=1",  "VProcedure=1",   "VFunction=1",   "VPackage=1",
          "VPackageBody=1",  "VType=1",          "VTypeBody=1",    "VTrigger=1",    "VSequence=1",
          "VCluster=1",      "VSynonym=1",       "VMView=1",       "VMViewLog=1",   "VRefreshGroup=1",
          "VDatabaseLink=1", "VLibrary=1",       "VConstraints=1", "FaindSchema=0", "FaindUser=0",
          "Firstmost=1",     "DictionaryView=1", "UseObjectIcon=1"},
         {}},
        {"CompareText",
         LoadCompareColors,
         SaveCompareColors,
         {"[CompareText]", "AddClr=$00F0CCA8", "ChaClr=$006FFB8A", "DelClr=$00BB77FF", "LineModClr=clGray"},
         {}},
        {"Network",
         LoadNetworkSettings,
         SaveNetworkSettings,
         {"[Network]", "AutoUpdate=0", "UsesProxy=0", "ProxyName=", "PortNo=0"},
         {"ProxyName"}},
        {"Placement",
         LoadWindowPlacement,
         SaveWindowPlacement,
         {"[Window]", "Maximized=0", "Top=30", "Left=30", "Height=0", "Width=0", "[DatabaseForm]", "Top=0",
          "Left=0", "Height=0", "Width=0", "Maximized=0", "[Preview]", "Top=30", "Left=30", "Height=0",
          "Width=0"},
         {}},
        {"Printer",
         LoadPrinterSettings,
         SavePrinterSettings,
         {"[Printer]", "PrinterIndex=-1", "Orientation=0"},
         {}},
        {"Otn",
         LoadOtnSettings,
         SaveOtnSettings,
         {"[Otn]", "AutoLogon=0", "OtnUserName=", "OtnPassword="},
         {"OtnUserName", "OtnPassword"}},
    };
}

class SettingsSectionsTest : public zelvar::test::SettingsFixture {
protected:
    // Puts the real folder in place of "<B>". This can only happen at run time, because BaseFolder
    // is a new temporary folder in each test.
    QStringList withBase(const QStringList& lines) const
    {
        QStringList out;
        // replace() changes the string it is called on, so it works on a copy and leaves the
        // table's line as it was.
        for (const QString& l : lines)
            out.append(QString(l).replace(QStringLiteral("<B>"), BaseFolder));
        return out;
    }
    // Joins the lines the way the saver writes them: CR LF between lines and also after the last
    // one.
    QString asFile(const QStringList& lines) const
    {
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
};

} // namespace

TEST_F(SettingsSectionsTest, MissingFileGivesTheDefaults)
{
    for (const SectionCase& c : sectionCases()) {
        SCOPED_TRACE(c.name);
        // Removing the file before each row means that the saved text holds this row's section
        // alone and can be compared as a whole.
        QFile::remove(ConfigFileName);
        // The option globals may still hold values from an earlier test, so the loader has to set
        // every one of them even though there is no file.
        c.load();
        c.save();
        EXPECT_EQ(configText(), asFile(withBase(c.defaults)));
    }
}

TEST_F(SettingsSectionsTest, UnreadableValuesGiveTheDefaults)
{
    for (const SectionCase& c : sectionCases()) {
        SCOPED_TRACE(c.name);
        QStringList garbage;
        for (const QString& line : withBase(c.defaults)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Section headers have no "=", and text keys accept any value, so both are passed
            // through unchanged. The rest become "x1", which is neither a number nor a colour
            // name.
            if (eq < 0 || c.textKeys.contains(line.left(eq)))
                garbage.append(line);
            else
                garbage.append(line.left(eq + 1) + QStringLiteral("x1"));
        }
        writeConfig(garbage);
        c.load();
        // The file is removed between the load and the save. The saved text then shows what the
        // loader put into the globals, with none of the bad values left over from the file.
        QFile::remove(ConfigFileName);
        c.save();
        EXPECT_EQ(configText(), asFile(withBase(c.defaults)));
    }
}

TEST_F(SettingsSectionsTest, LoadAndSaveKeepTheBytes)
{
    // Every key changed from its default, an unknown key and a comment, Shift-JIS text.
    for (const SectionCase& c : sectionCases()) {
        SCOPED_TRACE(c.name);
        // The file starts with a comment and a section that no row owns; both must survive the
        // save.
        QStringList lines{QStringLiteral("; 設定ファイル"), QStringLiteral("[Other]"),
                          QStringLiteral("Keep=値")};
        for (const QString& line : withBase(c.defaults)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) {
                lines.append(line);
                // The unknown key sits directly under the header, ahead of the known keys, so the
                // saver has to update keys where they stand instead of rewriting the section.
                lines.append(QStringLiteral("Unknown=残す"));
                continue;
            }
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            // Picks a value that differs from the default but is already in the form the saver
            // writes. Switches flip between 0 and 1, other numbers grow by 7, so a width of 120
            // becomes 127, and colours become clRed. PrinterIndex stays at -1, since an index is
            // only kept if such a printer exists.
            QString changed;
            if (key == QLatin1String("OtnPassword"))
                changed = value; // protected values get a fresh form on each save
            else if (c.textKeys.contains(key))
                changed = QStringLiteral("テキスト ") + value;
            else if (value.startsWith(QLatin1String("cl")) || value.startsWith(QLatin1Char('$')))
                changed =
                    value == QLatin1String("clRed") ? QStringLiteral("$00123456") : QStringLiteral("clRed");
            else if (value == QLatin1String("1"))
                changed = QStringLiteral("0");
            else if (value == QLatin1String("0"))
                changed = key == QLatin1String("PrinterIndex") ? QStringLiteral("-1") : QStringLiteral("1");
            else
                changed =
                    value == QLatin1String("-1") ? QStringLiteral("-1") : QString::number(value.toInt() + 7);
            lines.append(key + QLatin1Char('=') + changed);
        }
        writeConfig(lines);
        // Compares raw bytes instead of decoded text, so a change of encoding or line ends would
        // show up as well.
        const QByteArray before = configBytes();
        c.load();
        c.save();
        // Equality here covers the order of the keys, the comment, the unknown keys and the
        // Japanese text all at once.
        EXPECT_EQ(configBytes(), before);
    }
}

TEST_F(SettingsSectionsTest, EmptyTextValueStaysEmpty)
{
    // A key that is present but empty differs from a missing one: OutFolder and FileExt stay empty
    // here, although both have defaults.
    writeConfig({"[Folder]", "OutFolder=", "[DefOutput]", "FileExt="});
    LoadFolderSettings();
    LoadDefOutputSettings();
    EXPECT_EQ(OptOutFolder, QString());
    EXPECT_EQ(OptSqlFileExt, QString());
    // FilterFolder is absent from the file and so does get its default, which the DefOutput row
    // cannot show because the saver never writes that key.
    EXPECT_EQ(OptFilterFolder, BaseFolder + QStringLiteral("FILTER"));
}

TEST_F(SettingsSectionsTest, FilterFolderIsOnlyRead)
{
    writeConfig({"[DefOutput]", "FilterFolder=/srv/filters"});
    LoadDefOutputSettings();
    EXPECT_EQ(OptFilterFolder, QStringLiteral("/srv/filters"));
    // The global is changed after loading, so a saver that wrote this key would replace
    // /srv/filters in the file.
    OptFilterFolder = QStringLiteral("/elsewhere");
    SaveDefOutputSettings();
    EXPECT_TRUE(configText().contains(QStringLiteral("FilterFolder=/srv/filters\r\n")));
}

TEST_F(SettingsSectionsTest, DataSheetFontAndColoursRoundTrip)
{
    // The values are written in the saver's own form, so that the save at the end can be compared
    // byte by byte.
    const QStringList lines{"[DataSheet]",
                            "BackColor=$00EEDDCC",
                            "NullColor=clBlue",
                            "SelectBackColor=clNavy",
                            "SelectFontColor=clWhite",
                            "MarkerBackColor=clYellow",
                            "MarkerFontColor=clBlack",
                            "GridStripColor=clAqua",
                            "DisabledBackColor=clGray",
                            "DisabledFontColor=clWhite",
                            "FontColor=clMaroon",
                            "FontName=Noto Sans Mono CJK JP",
                            "FontPitch=2",
                            "FontSize=11",
                            "Style=5",
                            "HorizontalLine=0",
                            "VerticalLine=1",
                            "DefaultColWidth1=80",
                            "DefaultColWidth2=0",
                            "SizeColToHeader=0",
                            "ShowNull=1",
                            "ShowMemo=1",
                            "GridStrip=1",
                            "SaveWinInfo=1",
                            "EnterLikeTab=1",
                            "AutoCommit=0",
                            "AllowEdit=1",
                            "ShowFilter=1",
                            "AutoComplete=1",
                            "IntFetch=1",
                            "IntFetchCount=500"};
    writeConfig(lines);
    const QByteArray before = configBytes();
    LoadDataSheetSettings();
    // Colour texts hold blue, green and red in that order, so $00EEDDCC has red 0xCC, green 0xDD
    // and blue 0xEE.
    EXPECT_EQ(OptSheetBackColor, zelvar::core::rgbColor(0xCC, 0xDD, 0xEE));
    EXPECT_EQ(OptSheetNullColor, zelvar::core::clBlue);
    const auto& font = zelvar::core::defaultDataSheetFont();
    EXPECT_EQ(font.font.family(), QStringLiteral("Noto Sans Mono CJK JP"));
    EXPECT_EQ(font.font.pointSize(), 11);
    // Style is a sum of bits: 5 is 4 + 1, which turns on bold and underline and leaves out italic,
    // whose bit is 2.
    EXPECT_TRUE(font.font.bold());
    EXPECT_TRUE(font.font.underline());
    EXPECT_FALSE(font.font.italic());
    EXPECT_EQ(font.color, zelvar::core::clMaroon);
    EXPECT_FALSE(OptHorizontalLine);
    EXPECT_EQ(OptIntFetchCount, 500);
    SaveDataSheetSettings();
    EXPECT_EQ(configBytes(), before);
}

TEST_F(SettingsSectionsTest, ObjectTypeFlagsFollowTheTreeSwitches)
{
    QFile::remove(ConfigFileName);
    LoadTreeSettings();
    // Each of the 22 V... switches owns one bit, from 0 to 21. With all of them on by default, the
    // value is 4194303.
    EXPECT_EQ(ObjectTypeFlags, (1 << 22) - 1);
    writeConfig({"[TreeSetup]", "VIndex=0", "VConstraints=0"});
    LoadTreeSettings();
    // A bit's number is the position of its switch in the section, counted from 0: VIndex has bit
    // 1 and VConstraints bit 21. Clearing them leaves 4194303 - 2 - 2097152 = 2097149. Switches
    // missing from the file count as on.
    EXPECT_EQ(ObjectTypeFlags, ((1 << 22) - 1) & ~(1 << 1) & ~(1 << 21));
}

TEST_F(SettingsSectionsTest, SchemaGroupsArePerServer)
{
    // The key is the server name. The first part of the value is the group's name and the
    // remaining parts are its members.
    writeConfig({"[SchemaGroup]", "ORCL=営業,SCOTT,,HR", "TEST=dev,APP"});
    // Has to be set before the load, because it selects which key is read.
    CurrentServer = QStringLiteral("ORCL");
    LoadTreeSettings();
    EXPECT_EQ(SchemaGroupName, QStringLiteral("営業"));
    // The empty part between the two commas is kept as a member, so positions in the list do not
    // shift.
    EXPECT_EQ(SchemaGroupMembers, QStringList({"SCOTT", "", "HR"}));

    SchemaGroupMembers = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    SaveTreeSettings();
    EXPECT_TRUE(configText().contains(QStringLiteral("ORCL=営業,A,B\r\n")));
    // Saving touches the key of the current server only; the groups of other servers stay in the
    // file.
    EXPECT_TRUE(configText().contains(QStringLiteral("TEST=dev,APP\r\n")));

    SchemaGroupName.clear();
    SaveTreeSettings(); // an empty group removes only this server's key
    EXPECT_FALSE(configText().contains(QStringLiteral("ORCL=")));
    EXPECT_TRUE(configText().contains(QStringLiteral("TEST=dev,APP\r\n")));

    CurrentServer = QStringLiteral("TEST");
    LoadTreeSettings();
    // Changing CurrentServer and loading again is enough to switch groups, and nothing of the
    // previous server's group may remain.
    EXPECT_EQ(SchemaGroupName, QStringLiteral("dev"));
    EXPECT_EQ(SchemaGroupMembers, QStringList({"APP"}));

    CurrentServer.clear(); // the local database keeps its group under its marker
    SchemaGroupName = QStringLiteral("local");
    // A group without members is stored as its bare name, with no comma after it.
    SchemaGroupMembers.clear();
    SaveTreeSettings();
    EXPECT_TRUE(configText().contains(QStringLiteral("<LOCAL>=local\r\n")));
    // Using the empty server name directly as the key would give a line that starts with "=".
    EXPECT_FALSE(configText().contains(QStringLiteral("\r\n=local")));
}

TEST_F(SettingsSectionsTest, ColourTexts)
{
    using namespace zelvar::core;
    // Names need the "cl" prefix but ignore case, and numbers need a leading "$". "white" and
    // "123" are therefore refused, as is "$XYZ", which has no hexadecimal digits.
    struct {
        const char* text;
        bool ok;
        TColor color;
    } cases[] = {{"clWhite", true, clWhite},
                 {"CLWHITE", true, clWhite},
                 {"$00F0CCA8", true, rgbColor(168, 204, 240)},
                 {"$FF000005", true, clWindow},
                 {"white", false, 0},
                 {"$XYZ", false, 0},
                 {"123", false, 0},
                 {"", false, 0}};
    for (const auto& c : cases) {
        // Starts from a value that none of the rows expects, so a call that reports success
        // without setting the colour is caught.
        TColor color = -7;
        EXPECT_EQ(stringToColor(QString::fromLatin1(c.text), color), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(color, c.color) << c.text;
    }
    // Red 168 is A8, green 204 is CC and blue 240 is F0; written from blue to red they give
    // $00F0CCA8.
    EXPECT_EQ(colorToString(rgbColor(168, 204, 240)), QStringLiteral("$00F0CCA8"));
    // A colour that has a name is written by that name and not as a number, even though
    // "$FF000005" reads as the same colour.
    EXPECT_EQ(colorToString(clWindow), QStringLiteral("clWindow"));
}

TEST_F(SettingsSectionsTest, PrinterIndexFallsBackToTheDefaultPrinter)
{
    // Supplies three made-up printers, so the valid indexes are 0 to 2 whatever is installed on
    // the machine running the test.
    zelvar::core::setPrinterListProvider([] { return QStringList{"A", "B", "C"}; });
    // Pairs of stored and expected index. 3 lies just past the end and -2 below the range, so both
    // fall back to -1, which stands for the default printer; 2 and 0 are kept.
    for (auto [stored, expected] : {std::pair{3, -1}, {2, 2}, {-2, -1}, {-1, -1}, {0, 0}}) {
        writeConfig({"[Printer]", QStringLiteral("PrinterIndex=%1").arg(stored), "Orientation=1"});
        LoadPrinterSettings();
        EXPECT_EQ(OptPrinterIndex, expected) << stored;
    }
    // Orientation=1 in the file stands for landscape, and it applies even when the index fell
    // back.
    EXPECT_EQ(zelvar::core::programPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    // The provider is a global and would otherwise keep feeding the invented printers to later
    // tests.
    zelvar::core::setPrinterListProvider(nullptr);
    // Falling back to the default printer happens without telling the user.
    EXPECT_TRUE(messages.isEmpty());
}
