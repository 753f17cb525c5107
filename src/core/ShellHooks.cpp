/*
 * Holds the one pointer through which core code reaches the shell, with a fallback object while
 * none is installed.
 */
#include "ShellHooks.h"

#include "Settings.h"
#include "platform/DateTime.h"

namespace zelvar::core {
namespace {

MainFormHooks* installed = nullptr;

} // namespace

void MainFormHooks::ApplyDateTimeFormats()
{
    platform::FormatSettings().ShortDateFormat = OptFormatDate;
    platform::FormatSettings().LongTimeFormat = OptFormatTime;
}

MainFormHooks& mainForm()
{
    // The fallback still sets the date and time formats, as that base method has a body.
    static MainFormHooks none;
    return installed ? *installed : none;
}

void setMainForm(MainFormHooks* hooks)
{
    installed = hooks;
}

} // namespace zelvar::core

void NotifyActionsConnectionChange()
{
    zelvar::core::mainForm().NotifyActionsConnectionChange();
}

void NotifyPlugInsConnectionChange()
{
    zelvar::core::mainForm().NotifyPlugInsConnectionChange();
}
