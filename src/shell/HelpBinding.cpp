#include "HelpBinding.h"

#include "Main.h"
#include "MainServices.h"

#include "core/Settings.h"
#include "platform/Help.h"

#include <QApplication>
#include <QKeyEvent>

namespace zelvar::shell {

namespace {

// F1 without modifiers opens the help context of the control with the focus.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // The key comes to the focus widget first; a widget without a context has no
        // parent with one either, so the parents it passes up to do not answer.
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && showControlHelp(widget);
    }
};

} // namespace

void bindHelpViewer()
{
    if (zelvar::platform::helpPagesAvailable(HelpFileName))
        HtmlHelpEntry = &zelvar::platform::HtmlHelp;
    else
        HtmlHelpEntry = nullptr;
}

void installHelpKey()
{
    static HelpKeyFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

bool showControlHelp(QWidget* control)
{
    const int context = zelvar::platform::helpContextOf(control);
    if (context <= 0) return false;
    showHelpContext(control->window(), context);
    return true;
}

void showHelpContext(QWidget* window, int context)
{
    if (frmMain)
        frmMain->ShowHelpTopic(window, zelvar::platform::HH_HELP_CONTEXT, context);
    else if (HtmlHelpEntry)
        HtmlHelpEntry(window, HelpFileName, zelvar::platform::HH_HELP_CONTEXT, context);
}

} // namespace zelvar::shell
