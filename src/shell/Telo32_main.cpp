// Entry point of Telo32, the main program.
//
// Start-up: the program folder and the command-line logon, [Starting], the
// start-up logon, then the settings sections, the event log and the data folders;
// at the end the sections written at shutdown and the event log are saved. The
// main window is not part of the program yet: after preparing its folders and
// settings the program ends.
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/ShellHooks.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <exception>

namespace {

using namespace zelvar::platform;

// Without a screen nobody can answer a message box: the text goes to the error
// output and the box takes its Esc answer.
void answerMessagesOnStderr()
{
    setMessageHandler([](const MessageRequest& r) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(r.caption), qUtf8Printable(r.text));
        return r.escapeAnswer();
    });
}

// Whether the settings file and the data folders can be written in the program folder.
bool programFolderWritable()
{
    QTemporaryFile probe(BaseFolder + QStringLiteral("telo-XXXXXX.tmp"));
    if (!probe.open()) return false;
    const QFileInfo config(ConfigFileName);
    return !config.exists() || (config.isFile() && config.isWritable());
}

void startup()
{
    InitStartupPaths();
    LoadStartupSettings();
    DocumentsFolder = IncludeBackslash(GetSpecialFolder(CSIDL_PERSONAL)) + QStringLiteral("Zelvar");
    HelpFileName = BaseFolder + QStringLiteral("TELO32.CHM");
    ChooseStartupLogon();

    zelvar::core::mainForm().ShowStartupStatus(QStringLiteral("前回の設定情報を読込み中です..."));
    LoadDefaultSettings();
    LoadViewOptions();
    zelvar::core::mainForm().ApplyDateTimeFormats();
    LoadEventLog();
    CreateDataFolders();
}

void shutdown()
{
    SaveEventLog();
    SaveDefaultSettings();
    SaveViewOptions();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zelvar"));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        answerMessagesOnStderr();

    InitStartupPaths();
    if (!programFolderWritable()) {
        ShowMsg(QStringLiteral("プログラムフォルダ ( %1 ) に書き込めません。\r\n"
                               "設定ファイルとデータフォルダを作成できないため、終了します。")
                    .arg(ProgramFolder),
                1);
        return 1;
    }
    try {
        startup();
        shutdown();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
        return 1;
    }
    return 0;
}
