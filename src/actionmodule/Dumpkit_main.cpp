// Dumpkit: the export/import action module. The host binds these exports by name.
#include "actionmodule/ModuleEntry.h"

#include <type_traits>

#define DUMPKIT_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zelvar::dumpkit;

DUMPKIT_EXPORT const char16_t* QueryStatus(int32_t* actionId)
{
    return queryStatus(actionId);
}

DUMPKIT_EXPORT void RegisterCallback(int32_t id, THostCallback callback)
{
    registerCallbackExport(id, callback);
}

DUMPKIT_EXPORT int32_t OnMenuClick(int32_t command)
{
    return onMenuClick(command);
}

DUMPKIT_EXPORT void DisplayMessage_Import()
{
    displayMessageImport();
}

DUMPKIT_EXPORT void DisplayMessage_Export()
{
    displayMessageExport();
}

DUMPKIT_EXPORT void DisplayMessage_Importdp()
{
    displayMessageImportDp();
}

DUMPKIT_EXPORT void DisplayMessage_Exportdp()
{
    displayMessageExportDp();
}

// The host calls these through the types of the module interface: a signature that drifts
// from them is a compile error here rather than a call through the wrong type.
static_assert(std::is_same_v<decltype(&QueryStatus), TActionQueryStatus>);
static_assert(std::is_same_v<decltype(&RegisterCallback), TRegisterCallback>);
static_assert(std::is_same_v<decltype(&OnMenuClick), TModuleMenuClick>);
static_assert(std::is_same_v<decltype(&DisplayMessage_Import), TModuleNotify>);
static_assert(std::is_same_v<decltype(&DisplayMessage_Export), TModuleNotify>);
static_assert(std::is_same_v<decltype(&DisplayMessage_Importdp), TModuleNotify>);
static_assert(std::is_same_v<decltype(&DisplayMessage_Exportdp), TModuleNotify>);
