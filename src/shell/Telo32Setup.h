#pragma once
// The registrations of Telo32's windows, dialogs and services (Telo32Setup_main.cpp).

namespace zelvar::shell {

// Registers every window class, dialog and service hook of the main program; called
// once, after the application object exists and before the main window is made.
void registerTelo32Services();

} // namespace zelvar::shell
