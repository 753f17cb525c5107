#include "Startup.h"

#include "Cursors.h"
#include "DefaultDefinition.h"
#include "HelpBinding.h"
#include "Main.h"
#include "SingleInstance.h"
#include "Splash.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>

namespace zelvar::shell {
namespace {

// Why the settings file and the data folders cannot be written in the program
// folder; empty when they can.
QString programFolderProblem()
{
    const QFileInfo config(ConfigFileName);
    if (config.isDir())
        return QStringLiteral("設定ファイル ( %1 ) と同じ名前のフォルダがあります。\r\n"
                              "このフォルダの名前を変えるか移動してから、もう一度起動して下さい。")
            .arg(ConfigFileName);
    if (config.exists() && !config.isFile())
        return QStringLiteral("設定ファイル ( %1 ) が通常のファイルではありません。\r\n"
                              "このファイルを移動してから、もう一度起動して下さい。")
            .arg(ConfigFileName);
    if (config.exists() && !config.isWritable())
        return QStringLiteral("設定ファイル ( %1 ) に書き込めません。\r\n"
                              "ファイルの属性とアクセス権を確認して下さい。")
            .arg(ConfigFileName);
    QTemporaryFile probe(BaseFolder + QStringLiteral("telo-XXXXXX.tmp"));
    if (!probe.open())
        return QStringLiteral("プログラムフォルダ ( %1 ) に書き込めません。\r\n"
                              "設定ファイルとデータフォルダを作成できないため、終了します。")
            .arg(ProgramFolder);
    return QString();
}

} // namespace

void initializeMainUnit(const QString& programPath, const QStringList& arguments)
{
    zelvar::core::initStartupPaths(programPath, arguments);
    LoadStartupSettings();
    DocumentsFolder = IncludeBackslash(GetSpecialFolder(CSIDL_PERSONAL)) + QStringLiteral("Zelvar");
    HelpFileName = BaseFolder + QStringLiteral("help/contents.html");
    bindHelpViewer();
    installHelpKey();
    ChooseStartupLogon();
    if (!OptShowSplashlogo) showSplash();
    registerMainCursors();
}

void finalizeMainUnit()
{
    closeSplash();
}

MainProcess::MainProcess()
{
    // The main window first: its creation must not use the data module.
    form_ = std::make_unique<TfrmMain>();
    dataModule_ = std::make_unique<TdmMain>();
}

MainProcess::~MainProcess()
{
    finish();
}

void MainProcess::finish()
{
    form_.reset();
    dataModule_.reset();
}

int runTelo32(const QString& programPath, const QStringList& arguments)
{
    zelvar::core::initStartupPaths(programPath, arguments);
    if (const QString problem = programFolderProblem(); !problem.isEmpty()) {
        ShowMsg(problem, 1);
        return 1;
    }
    // Temporary files of writes that a killed process left behind.
    zelvar::platform::removeStaleIniTemporaries(ConfigFileName);
    zelvar::platform::removeStaleIniTemporaries(BaseFolder + QStringLiteral("TELO.EVT"));
    // The column-layout file for table workbooks that the options dialog names by default.
    placeDefaultDefinitionFile(BaseFolder);
    int exitCode = 0;
    try {
        initializeMainUnit(programPath, arguments);
        SingleInstance instance;
        if (OptSingleInstance && !instance.acquire()) {
            // A copy runs already: it comes forward and this one ends without a window.
            instance.handOver();
        } else {
            MainProcess process;
            TfrmMain& form = process.mainForm();
            if (OptSingleInstance) instance.listen([&form] { form.BringToFront(); });
            form.show();
            form.activateWindow();
            exitCode = QApplication::exec();
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
        exitCode = 1;
    }
    finalizeMainUnit();
    return exitCode;
}

} // namespace zelvar::shell
