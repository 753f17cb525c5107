#include "Startup.h"

#include "Cursors.h"
#include "Main.h"
#include "SingleInstance.h"
#include "Splash.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <exception>

namespace zelvar::shell {
namespace {

// Whether the settings file and the data folders can be written in the program folder.
bool programFolderWritable()
{
    QTemporaryFile probe(BaseFolder + QStringLiteral("telo-XXXXXX.tmp"));
    if (!probe.open()) return false;
    const QFileInfo config(ConfigFileName);
    return !config.exists() || (config.isFile() && config.isWritable());
}

} // namespace

void initializeMainUnit(const QString& programPath, const QStringList& arguments)
{
    zelvar::core::initStartupPaths(programPath, arguments);
    LoadStartupSettings();
    DocumentsFolder = IncludeBackslash(GetSpecialFolder(CSIDL_PERSONAL)) + QStringLiteral("Zelvar");
    HelpFileName = BaseFolder + QStringLiteral("TELO32.CHM");
    ChooseStartupLogon();
    if (!OptShowSplashlogo) showSplash();
    registerMainCursors();
}

void finalizeMainUnit(int waitMs)
{
    closeSplash();
    if (waitMs > 0) QThread::msleep(waitMs);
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
    if (!programFolderWritable()) {
        ShowMsg(QStringLiteral("プログラムフォルダ ( %1 ) に書き込めません。\r\n"
                               "設定ファイルとデータフォルダを作成できないため、終了します。")
                    .arg(ProgramFolder),
                1);
        return 1;
    }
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
    finalizeMainUnit(1000);
    return exitCode;
}

} // namespace zelvar::shell
