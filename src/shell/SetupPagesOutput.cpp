#include "SetupPage.h"

TSetupPage* CreateOutputSetupPage(int, TSetupState&)
{
    return nullptr;
}
