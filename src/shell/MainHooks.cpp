/*
 * Keeps the hook set and the end-of-application action as single shared objects, handed out by
 * reference for other units to fill or replace, and adds two helpers for windows that changed or
 * compiled objects.
 */
#include "MainHooks.h"

#include "core/EventLog.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>

namespace zelvar::shell {

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

void refreshObjectListWhenNewest()
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (OptAlwaysNewest && mainWindowHooks().refreshObjectList) mainWindowHooks().refreshObjectList();
}

void reportCompiled(QWidget* parent, const QString& tag, const QString& resultText)
{
    WriteEventLog(0, tag, resultText);
    zelvar::platform::messageBox(QStringLiteral("コンパイルが、終了しました。"), QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONQUESTION, parent);
}

std::function<void()>& applicationEnd()
{
    static std::function<void()> end = [] { QCoreApplication::quit(); };
    return end;
}

} // namespace zelvar::shell
