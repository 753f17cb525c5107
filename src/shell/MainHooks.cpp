#include "MainHooks.h"

namespace zelvar::shell {

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

} // namespace zelvar::shell
