#pragma once
// Stored placement of the main window, the object browser and the print preview
// ([Window], [DatabaseForm], [Preview]), the printer choice ([Printer]) and the page
// set-up of the print preview ([PrinterSetup], through TRegManager).
#include <QStringList>
#include <functional>

class QObject;
class QPrinter;
class TRegManager;

extern bool MainWindowMaximized;
extern int MainWindowTop;
extern int MainWindowLeft;
extern int MainWindowHeight;
extern int MainWindowWidth;
extern int DatabaseFormTop;
extern int DatabaseFormLeft;
extern int DatabaseFormHeight;
extern int DatabaseFormWidth;
extern bool DatabaseFormMaximized;
extern int PreviewTop;
extern int PreviewLeft;
extern int PreviewHeight;
extern int PreviewWidth;

extern int OptPrinterIndex;
extern int OptPrinterOrientation;

void LoadWindowPlacement();
void SaveWindowPlacement();
void LoadPrinterSettings();
void SavePrinterSettings();
// Restores the page set-up component from [PrinterSetup] through the manager's
// item "PrinterSetup" (the main window's property store from the main window hooks
// and the page set-up component installed by setPrinterSetupComponent).
void RestorePrinterSetup();
void RestorePrinterSetup(TRegManager& regManager, QObject* printerSetup);
// Stores the page set-up component in [PrinterSetup] through the manager's item
// "PrinterSetup" (after the page set-up dialog).
void StorePrinterSetup(TRegManager& regManager, QObject* printerSetup);

namespace zelvar::core {

// The program's printer: the one chosen by [Printer].
QPrinter& programPrinter();
// The main window installs its page set-up component.
void setPrinterSetupComponent(QObject* printerSetup);
// The installed printers, in the platform's order; replaceable for tests.
void setPrinterListProvider(std::function<QStringList()> provider);

} // namespace zelvar::core
