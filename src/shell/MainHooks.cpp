#include "MainHooks.h"

#include <QCoreApplication>

namespace zelvar::shell {

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

std::function<void()>& applicationEnd()
{
    static std::function<void()> end = [] { QCoreApplication::quit(); };
    return end;
}

} // namespace zelvar::shell
