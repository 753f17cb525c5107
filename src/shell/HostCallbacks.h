#pragma once
// The host callbacks that Telo32 hands to its modules through their
// RegisterCallback export: one table for action modules and one for plug-ins,
// each function answering one id of PlugInCallbackId (platform/ModuleInterface.h).
// Texts handed out stay in a buffer per id and table until that id's next call.
// No callback lets an exception out: a database error becomes its code, any other
// failure the error value the header documents.
#include "platform/ModuleInterface.h"

#include <QString>
#include <functional>
#include <vector>

class QLibrary;
class QWidget;

namespace zelvar::shell {

enum class ModuleTable { Action, PlugIn };

// The ids registered with a module of the table, ascending.
const std::vector<int32_t>& callbackIds(ModuleTable table);
// The host function of an id in the table; nullptr for an id the table lacks.
THostCallback hostCallback(ModuleTable table, int32_t id);
// Calls the module's RegisterCallback (when it has one) for every id of the table.
void registerHostCallbacks(QLibrary& library, ModuleTable table);

// Services of other units that some callbacks reach; a service left empty makes its
// callback do nothing.
struct ModuleServices {
    // Ids 197 to 200: the background runs of the main window.
    std::function<void(int actionId, const QString&commandLine, const QString&parameterFile,
                       const QString&logFile, bool keepParameterFile, bool keepLogFile)>
        startImport, startExport;
    std::function<void(int actionId, const QString&commandLine, const QString&parameterFile,
                       bool keepParameterFile)>
        startExportDp, startImportDp;
    // Id 37: prepares the script print of the text and opens the print preview.
    std::function<void(const QString& title, const QString& text, bool coloured)> printPreview;
    // Id 21: enables or disables a plug-in's menu item (installed by the plug-in host).
    std::function<void(int loadIndex, int itemNumber, bool enabled)> enablePlugInItem;
};
ModuleServices& moduleServices();

// The kind code of id 24 for an MDI child (-1 for none or another class).
int windowKindOf(QWidget* child);
// The name of a field type ordinal of ids 71 and 72 (empty outside 0 to 41).
QString fieldTypeName(int ordinal);

} // namespace zelvar::shell
