// Registers the tablespace and data file dialogs with the window openers.
#include "dba/CreateDataFile.h"
#include "dba/CreateTabSpace.h"
#include "shell/WindowOpeners.h"

namespace zelvar::dba {

void registerStorageDialogs()
{
    shell::WindowClass tablespace;
    tablespace.showModal = [](const shell::WindowArgs& args) {
        TfrmCreateTabSpace dialog(args.owner);
        dialog.SetMode(args.mode.isEmpty() ? QStringLiteral("N") : args.mode);
        dialog.SetTablespaceName(args.objectName);
        dialog.SetUserName(args.objectOwner);
        dialog.SetServerName(args.text);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmCreateTabSpace"), std::move(tablespace));
    // the tablespace comes as the first of the lines, the file as the object name
    shell::WindowClass dataFile;
    dataFile.showModal = [](const shell::WindowArgs& args) {
        TfrmCreateDataFile dialog(args.owner);
        dialog.SetMode(args.mode.isEmpty() ? QStringLiteral("N") : args.mode);
        dialog.SetFileName(args.objectName);
        dialog.SetTablespaceName(args.lines.value(0));
        dialog.SetUserName(args.objectOwner);
        dialog.SetServerName(args.text);
        return dialog.exec();
    };
    shell::registerWindowClass(QStringLiteral("TfrmCreateDataFile"), std::move(dataFile));
}

} // namespace zelvar::dba
