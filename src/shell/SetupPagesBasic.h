#pragma once
// The start-up page (1) and the general page (2) of the options dialog.
#include "SetupPage.h"

// A new page for 1 or 2, nullptr for any other number.
TSetupPage* CreateBasicSetupPage(int number, TSetupState& state);

namespace zelvar::shell {

// The connect modes of the stored logon, in the list's order.
const QStringList& setupConnectModes();
// The stored form of a connect mode: the mode when it is one of the list, else "Normal".
QString storedConnectMode(const QString& mode);

} // namespace zelvar::shell
