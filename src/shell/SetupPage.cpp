/*
 * Enables the dialog's Apply button on an edit, unless pages are loading.
 */
#include "SetupPage.h"

#include <QPushButton>

void TSetupPage::Changed()
{
    if (!FState.Loading && FState.btnAPPLY)
        FState.btnAPPLY->setEnabled(true);
}
