#pragma once
// The module's exports as plain functions: Dumpkit_main.cpp exports them under the
// names the host binds. None lets an exception out.
#include "platform/ModuleInterface.h"

namespace zelvar::dumpkit {

// The constant menu caption; writes the action id 2.
const char16_t* queryStatus(int32_t* actionId);
void registerCallbackExport(int32_t id, THostCallback callback);
// 1: the classic import wizard; 2: the classic export wizard; 3 and 4: the data-pump import
// and export wizards; any other command does nothing.
int32_t onMenuClick(int32_t command);
// The background export's announcement on the open export wizard (none: nothing).
void displayMessageExport();
// The background import's announcement on the open import wizard (none: nothing).
void displayMessageImport();
// The background data-pump runs' announcements on the open wizard of their kind.
void displayMessageExportDp();
void displayMessageImportDp();
// Empties the module-wide state and the callback slots (the unload, and tests).
void moduleUnload();

} // namespace zelvar::dumpkit
