// External tools and the desktop launcher: the logon macros, a tool's start with and
// without its command-line edit, the desktop folder's items and opening them.
#include "shell/ExternalTools.h"

#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

// Tests how external tools and desktop items are started, with the outside world replaced by
// hooks. SetUp sets known logon globals and installs functions that record a tool start or an
// opened document instead of performing it; the desktop folder becomes a temporary one. The tests
// fill ToolList or write files there, call the shell functions and compare what was recorded.
// Hooks, tool list and logon values are shared by the whole process, so TearDown puts them back.
class ExternalToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = {CurrentUser, CurrentPassword, CurrentServer, CurrentConnectMode};
        CurrentUser = QStringLiteral("scott");
        CurrentPassword = QStringLiteral("tiger");
        CurrentServer = QStringLiteral("orcl");
        CurrentConnectMode = QStringLiteral("SYSDBA");
        // Records a start as "file|parameters|folder|show" and launches nothing, so a test can
        // compare the complete call as one string.
        toolStarter() = [this](const QString& file, const QString& params, const QString& folder, int show) {
            started << QStringLiteral("%1|%2|%3|%4").arg(file, params, folder).arg(show);
        };
        desktopFolder() = [this] { return tmp.path(); };
        urlOpener() = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return opensDocuments;
        };
        ToolList.clear();
    }
    // The installed hooks capture this fixture, so they must be gone before it is destroyed; a
    // later call would otherwise reach a dead object.
    void TearDown() override
    {
        toolStarter() = {};
        editLineAsker() = {};
        urlOpener() = {};
        desktopFolder() = [] { return QString(); };
        ToolList.clear();
        CurrentUser = saved_[0];
        CurrentPassword = saved_[1];
        CurrentServer = saved_[2];
        CurrentConnectMode = saved_[3];
    }
    // Appends a tool whose parameters and edit flag vary. With editLine "1" the command line is
    // offered for editing before the start, with "0" it is not. The show command 2 comes back as
    // the last recorded field.
    void addTool(const QString& params, const QString& editLine)
    {
        auto tool = std::make_shared<TToolInfo>();
        tool->title = QStringLiteral("tool");
        tool->file = QStringLiteral("/opt/tool");
        tool->parameters = params;
        tool->directory = QStringLiteral("/work");
        tool->editLine = editLine;
        tool->showCommand = 2;
        ToolList << tool;
    }
    void write(const QString& name, const QString& text)
    {
        QFile f(tmp.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    // Serves as the desktop folder, so a file written here becomes a desktop item.
    TempFolder tmp;
    QStringList started;
    QStringList opened;
    // The answer of the URL opener; false plays a system that has no program for the document.
    bool opensDocuments = true;

private:
    // User, password, server and connect mode, in the order in which TearDown reads them back.
    QStringList saved_;
};

TEST_F(ExternalToolsTest, LoginMacrosAreReplacedInAnyCase)
{
    // The table covers letter case, the mode suffix, trimming and the kept password. "Normal" adds
    // no suffix, while SYSDBA gives " AS SYSDBA". Ideographic spaces (U+3000) at both ends are
    // trimmed too. A macro ends at its own last letter, so "%telopassword" becomes "tigerword",
    // and the incomplete "%telo" stays as it is.
    struct Case {
        const char* mode;
        const char* text;
        bool keepPassword;
        const char* expected;
    } cases[] = {
        {"SYSDBA", "%TELOUSER/%telopass@%TeloServer%telomode", false, "scott/tiger@orcl AS SYSDBA"},
        {"Normal", "%telouser/%telopass@%teloserver%telomode", false, "scott/tiger@orcl"},
        {"SYSOPER", "-l %telouser%TELOMODE x", false, "-l scott AS SYSOPER x"},
        {"SYSDBA", "\u3000 %telouser/%telopass \u3000", false, "scott/tiger"},
        {"Normal", "%telouser/%telopass@%teloserver", true, "scott/%telopass@orcl"},
        {"Normal", "%telopassword %telo", false, "tigerword %telo"},
    };
    for (const Case& c : cases) {
        CurrentConnectMode = QString::fromLatin1(c.mode);
        EXPECT_EQ(ExpandLoginMacros(QString::fromUtf8(c.text), c.keepPassword), QString::fromUtf8(c.expected))
            << c.text;
    }
    // A value put in is not read again for macros.
    CurrentPassword = QStringLiteral("%teloserver");
    EXPECT_EQ(ExpandLoginMacros(QStringLiteral("%telopass")), QStringLiteral("%teloserver"));
}

TEST_F(ExternalToolsTest, ToolStartsWithExpandedParameters)
{
    addTool(QStringLiteral("%telouser/%telopass@%teloserver%telomode"), QStringLiteral("0"));
    RunTool(nullptr, 0);
    EXPECT_EQ(started, QStringList{QStringLiteral("/opt/tool|scott/tiger@orcl AS SYSDBA|/work|2")});
    // The list holds one tool, so index 5 is out of range and must be ignored without a start.
    RunTool(nullptr, 5); // no such tool
    EXPECT_EQ(started.size(), 1);
}

TEST_F(ExternalToolsTest, EditedCommandLineIsExpandedAtTheStart)
{
    addTool(QStringLiteral("%telouser/%telopass@%teloserver"), QStringLiteral("1"));
    QString shown;
    bool accept = true;
    // The line is passed by reference: the asker notes what it was offered, then puts in a new
    // text as a user would. That text has macros again, which shows that expansion runs once more
    // after the edit.
    editLineAsker() = [&](QWidget*, QString& line) {
        shown = line;
        line = QStringLiteral("-x %TELOUSER %telopass");
        return accept;
    };
    RunTool(nullptr, 0);
    // The dialog shows everything but the password.
    EXPECT_EQ(shown, QStringLiteral("scott/%telopass@orcl"));
    EXPECT_EQ(started, QStringList{QStringLiteral("/opt/tool|-x scott tiger|/work|2")});
    // A refused dialog must cancel the start, so the count stays at the one from before.
    accept = false;
    RunTool(nullptr, 0);
    EXPECT_EQ(started.size(), 1);
}

TEST_F(ExternalToolsTest, ProgramOnTheSearchPathStartsWithItsArguments)
{
    // Without the recorder RunTool starts a real process. "env" has no folder, so it has to be
    // found on the search path, and it then runs touch to create the marker file.
    toolStarter() = {};
    const QString marker = tmp.file(QStringLiteral("started.txt"));
    addTool(QStringLiteral("touch \"%1\"").arg(marker), QStringLiteral("0"));
    ToolList[0]->file = QStringLiteral("env");
    ToolList[0]->directory = tmp.path();
    RunTool(nullptr, 0);
    // The process runs on its own, so the marker is polled for up to 1200 times 50 ms, one minute,
    // and the loop ends as soon as it exists.
    for (int i = 0; i < 1200 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(marker));
    // A program that cannot be found is reported by the return value 2, the Windows code for a
    // missing file.
    EXPECT_EQ(
        ShellExecuteWait(nullptr, QStringLiteral("no-such-program-anywhere -x"), QString(), QString(), 1), 2);
}

TEST_F(ExternalToolsTest, DesktopListsItsItemsAndOpensThem)
{
    // The marker lies outside the desktop folder, since there it would turn up as a further item
    // and spoil the menu count below.
    TempFolder elsewhere;
    const QString marker = elsewhere.file(QStringLiteral("ran.txt"));
    QDir(tmp.path()).mkdir(QStringLiteral("docs"));
    write(QStringLiteral("a.txt"), QStringLiteral("text"));
    // arg() fills the numbered places %1 and %2 and leaves %U alone, so the entry keeps a field
    // code that the command must later drop.
    write(QStringLiteral("tool.desktop"),
          QStringLiteral(
              "[Desktop Entry]\nType=Application\nName=Tool\nName[ja]=ツール\nExec=%1 --touch %2 %U\n")
              .arg(QStringLiteral(ZELVAR_STANDIN_TOOL), marker));
    write(QStringLiteral("hidden.desktop"), QStringLiteral("[Desktop Entry]\nName=Hidden\nNoDisplay=true\n"));

    QStringList captions;
    // The folder comes before the files, the entry with NoDisplay is left out, and the Japanese
    // name wins over the plain one.
    for (const DesktopItem& item : DesktopItems())
        captions << item.caption;
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("docs"), QStringLiteral("a.txt"), QStringLiteral("ツール")}));

    EXPECT_EQ(DesktopEntryCommand(tmp.file(QStringLiteral("tool.desktop"))),
              QStringLiteral(ZELVAR_STANDIN_TOOL) + QStringLiteral(" --touch ") + marker);
    // As with the Windows ShellExecute, a result above 32 means success.
    EXPECT_GT(OpenShellPath(tmp.file(QStringLiteral("tool.desktop"))), 32);
    for (int i = 0; i < 1200 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(marker));

    // A plain document goes to the URL opener instead of being run, so the recorder sees its path.
    EXPECT_GT(OpenShellPath(tmp.file(QStringLiteral("a.txt"))), 32);
    EXPECT_EQ(opened, QStringList{tmp.file(QStringLiteral("a.txt"))});

    // Opening the menu twice shows the items once.
    QMenu menu;
    FillDesktopMenu(&menu, nullptr);
    FillDesktopMenu(&menu, nullptr);
    EXPECT_EQ(menu.actions().size(), 3);
}

TEST_F(ExternalToolsTest, FailuresShowTheShellTexts)
{
    MessageRecorder messages;
    write(QStringLiteral("doc.xyz"), QStringLiteral("x"));
    // The entry file itself exists, but its program does not. It must give the same text as a
    // missing file, not the one about associations.
    write(QStringLiteral("bad.desktop"), QStringLiteral("[Desktop Entry]\nExec=no-such-program-here %f\n"));
    // Makes the opener refuse, so that the existing doc.xyz ends in the message about a missing
    // association.
    opensDocuments = false;
    RunShellFile(nullptr, tmp.file(QStringLiteral("missing.txt")));
    RunShellFile(nullptr, tmp.file(QStringLiteral("doc.xyz")));
    RunShellFile(nullptr, tmp.file(QStringLiteral("bad.desktop")));
    QStringList texts;
    for (const auto& m : messages.shown)
        texts << m.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("The specified file was not found."),
                                  QStringLiteral("There is no application associated with the given filename "
                                                 "extension."),
                                  QStringLiteral("The specified file was not found.")}));
}

} // namespace
