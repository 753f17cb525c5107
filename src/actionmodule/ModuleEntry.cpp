#include "actionmodule/ModuleEntry.h"

#include "actionmodule/DataPumpWizards.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportWizard.h"
#include "actionmodule/ImportWizard.h"

#include "platform/MessageBox.h"

#include <QString>
#include <exception>

namespace zelvar::dumpkit {

namespace {

// The module's own display of an error that a wizard did not handle.
void showUnhandled(const char* what)
{
    try {
        platform::messageBox(QString::fromUtf8(what), QStringLiteral("エラー"), platform::MB_ICONERROR);
    } catch (...) {
    }
}

// The background run's announcement on the open wizard of its kind (none: nothing).
template <class Wizard> void announceBackgroundRun()
{
    try {
        if (Wizard* wizard = Wizard::instance()) wizard->AnnounceBackgroundRun();
    } catch (...) {
    }
}

} // namespace

const char16_t* queryStatus(int32_t* actionId)
{
    if (actionId) *actionId = DumpkitActionId;
    return u"バックアップ（インポート／エクスポート）";
}

void registerCallbackExport(int32_t id, THostCallback callback)
{
    registerCallback(id, callback);
}

int32_t onMenuClick(int32_t command)
{
    try {
        if (command == 2) showExportWizard();
        if (command == 1) showImportWizard();
        if (command == 3) showImportDpWizard();
        if (command == 4) showExportDpWizard();
    } catch (const std::exception& e) {
        showUnhandled(e.what());
    } catch (...) {
        showUnhandled("予期しないエラーが発生しました。");
    }
    return 0;
}

void displayMessageExport()
{
    announceBackgroundRun<TfrmMainExp>();
}

void displayMessageImport()
{
    announceBackgroundRun<TfrmMainImp>();
}

void displayMessageExportDp()
{
    announceBackgroundRun<TfrmMainExpdp>();
}

void displayMessageImportDp()
{
    announceBackgroundRun<TfrmMainImpdp>();
}

void moduleUnload()
{
    resetModuleState();
    clearCallbackSlots();
}

} // namespace zelvar::dumpkit
