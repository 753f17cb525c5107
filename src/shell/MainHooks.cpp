#include "MainHooks.h"

#include "core/Settings.h"

#include <QCoreApplication>

namespace zelvar::shell {

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

void refreshObjectListWhenNewest()
{
    if (OptAlwaysNewest && mainWindowHooks().refreshObjectList) mainWindowHooks().refreshObjectList();
}

std::function<void()>& applicationEnd()
{
    static std::function<void()> end = [] { QCoreApplication::quit(); };
    return end;
}

} // namespace zelvar::shell
