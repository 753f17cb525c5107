// The database information and NLS parameter windows as the main window opens them.
#include "dba/DatabaseInfo.h"
#include "dba/NlsPara.h"

#include "shell/WindowOpeners.h"

namespace zelvar::dba {

void registerDatabaseInfoWindows()
{
    using namespace zelvar::shell;
    WindowClass info;
    info.isInstance = instanceOf<TfrmDatabaseInfo>();
    info.create = [](const WindowArgs& args) -> QWidget* { return new TfrmDatabaseInfo(args.owner); };
    registerWindowClass(QStringLiteral("TfrmDatabaseInfo"), std::move(info));
    WindowClass nls;
    nls.isInstance = instanceOf<TfrmNlsPara>();
    nls.create = [](const WindowArgs& args) -> QWidget* { return new TfrmNlsPara(args.owner); };
    registerWindowClass(QStringLiteral("TfrmNlsPara"), std::move(nls));
}

} // namespace zelvar::dba
