#include "BaseClassMDIForm.h"

#include "Main.h"
#include "ChildPlacement.h"

#include "core/SettingsValues.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>

TfrmBaseClassMDIForm::TfrmBaseClassMDIForm(QWidget* owner) : QMdiSubWindow(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (frmMain) frmMain->ClientArea->addSubWindow(this);
    connect(this, &QMdiSubWindow::aboutToActivate, this, &TfrmBaseClassMDIForm::FormActivate);
}

TfrmBaseClassMDIForm::~TfrmBaseClassMDIForm()
{
    FormDestroy();
}

void TfrmBaseClassMDIForm::FormCreate()
{
    if (FCreated) return;
    FCreated = true;
    if (frmMain) {
        frmMain->SetChildCount(frmMain->ChildCount() + 1);
        frmMain->RegisterTaskBarItem(this, windowTitle());
    }
    show();
    zelvar::shell::fitChildIntoArea(this);
}

void TfrmBaseClassMDIForm::FormActivate()
{
    if (frmMain) frmMain->ActivateTaskBarItem(this);
}

void TfrmBaseClassMDIForm::FormClose()
{
    if (FClosed || !FCreated) return;
    FClosed = true;
    if (frmMain) {
        frmMain->SetChildCount(frmMain->ChildCount() - 1);
        // The window is deleted later (perhaps only after a dialog that follows has
        // closed): its task-bar tab goes now.
        frmMain->UnregisterTaskBarItem(this);
    }
}

void TfrmBaseClassMDIForm::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    // A window that was never closed still counts: it goes now.
    FormClose();
    if (frmMain) frmMain->UnregisterTaskBarItem(this);
}

namespace {

// Whether a modal dialog or box owned by the window (directly or through another
// dialog) is shown.
bool runsModalDialog(const QWidget* window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->isModal()) continue;
        for (QWidget* w = top->parentWidget(); w; w = w->parentWidget())
            if (w == window) return true;
    }
    return false;
}

} // namespace

void TfrmBaseClassMDIForm::closeEvent(QCloseEvent* event)
{
    // A dialog of this window (or a box over it) still waits for its answer: the window
    // stays, else it would delete the dialog under the code that runs it.
    if (runsModalDialog(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) FormClose();
}

void TfrmBaseClassMDIForm::LoadFormPos(const QString& fileName, const QString& section)
{
    zelvar::core::withIniFile(fileName, [&](TCustomIniFile& ini) {
        FTop = ini.ReadInteger(section, QStringLiteral("Top"), 30);
        FLeft = ini.ReadInteger(section, QStringLiteral("Left"), 30);
        FHeight = ini.ReadInteger(section, QStringLiteral("Height"), 0);
        FWidth = ini.ReadInteger(section, QStringLiteral("Width"), 0);
    });
    const QSize browser = frmMain ? frmMain->GetObjectListSize() : QSize(0, 0);
    // A window shown maximized (as the one before it was) keeps filling the area: the
    // placement becomes the size it is restored to.
    const bool maximized = isMaximized();
    if (maximized) showNormal();
    move(FLeft, FTop);
    const int width = FWidth != 0 ? FWidth : browser.width();
    const int height = FHeight != 0 ? FHeight : browser.height();
    // The platform raises a size of 0 to its smallest window.
    resize(qMax(width, minimumSizeHint().width()), qMax(height, minimumSizeHint().height()));
    if (maximized) showMaximized();
}

void TfrmBaseClassMDIForm::SaveFormPos(const QString& fileName, const QString& section)
{
    zelvar::core::withIniFile(fileName, [&](TCustomIniFile& ini) {
        ini.WriteInteger(section, QStringLiteral("Top"), y());
        ini.WriteInteger(section, QStringLiteral("Left"), x());
        ini.WriteInteger(section, QStringLiteral("Height"), height());
        ini.WriteInteger(section, QStringLiteral("Width"), width());
        ini.UpdateFile();
    });
}
