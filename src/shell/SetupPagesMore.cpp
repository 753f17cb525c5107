#include "SetupPage.h"

TSetupPage* CreateMoreSetupPage(int, TSetupState&)
{
    return nullptr;
}
