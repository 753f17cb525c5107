/*
 * Keeps window positions, the printer choice and the preview's page set-up between runs. Window
 * and printer values live in globals; key tables tie each global to its INI key, and the same
 * table serves loading and saving. Loading the printer choice also applies it to the one shared
 * QPrinter. The page set-up takes another path: TRegManager reads or writes a whole component in
 * the file named by ConfigFileName.
 */
#include "SettingsWindow.h"

#include "core/RegManager.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/ShellHooks.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

// These starting values repeat the defaults in placementKeys, so change both together.
bool MainWindowMaximized = false;
int MainWindowTop = 30;
int MainWindowLeft = 30;
int MainWindowHeight = 0;
int MainWindowWidth = 0;
int DatabaseFormTop = 0;
int DatabaseFormLeft = 0;
int DatabaseFormHeight = 0;
int DatabaseFormWidth = 0;
bool DatabaseFormMaximized = false;
int PreviewTop = 30;
int PreviewLeft = 30;
int PreviewHeight = 0;
int PreviewWidth = 0;

int OptPrinterIndex = -1;
int OptPrinterOrientation = 0;

using zelvar::core::SectionKeys;

namespace zelvar::core {

QPrinter& programPrinter()
{
    // Built on the first call, not at program start, because QPrinter needs the application object
    // to exist.
    static QPrinter printer;
    return printer;
}

namespace {

std::function<QStringList()>& printerListProvider()
{
    static std::function<QStringList()> provider;
    return provider;
}

QStringList installedPrinters()
{
    return printerListProvider() ? printerListProvider()() : QPrinterInfo::availablePrinterNames();
}

} // namespace

void setPrinterListProvider(std::function<QStringList()> provider)
{
    printerListProvider() = std::move(provider);
}

} // namespace zelvar::core

namespace {

std::vector<SectionKeys> placementKeys()
{
    std::vector<SectionKeys> sections;
    SectionKeys window(QStringLiteral("Window"));
    // Each value is handed over by reference, so loading the table fills the globals directly.
    window.boolean("Maximized", MainWindowMaximized, false)
        .integer("Top", MainWindowTop, 30)
        .integer("Left", MainWindowLeft, 30)
        .integer("Height", MainWindowHeight, 0)
        .integer("Width", MainWindowWidth, 0);
    SectionKeys database(QStringLiteral("DatabaseForm"));
    database.integer("Top", DatabaseFormTop, 0)
        .integer("Left", DatabaseFormLeft, 0)
        .integer("Height", DatabaseFormHeight, 0)
        .integer("Width", DatabaseFormWidth, 0)
        .boolean("Maximized", DatabaseFormMaximized, false);
    SectionKeys preview(QStringLiteral("Preview"));
    preview.integer("Top", PreviewTop, 30)
        .integer("Left", PreviewLeft, 30)
        .integer("Height", PreviewHeight, 0)
        .integer("Width", PreviewWidth, 0);
    sections.push_back(std::move(window));
    sections.push_back(std::move(database));
    sections.push_back(std::move(preview));
    return sections;
}

SectionKeys printerKeys()
{
    SectionKeys k(QStringLiteral("Printer"));
    k.integer("PrinterIndex", OptPrinterIndex, -1).integer("Orientation", OptPrinterOrientation, 0);
    return k;
}

QPointer<QObject>& printerSetupComponent()
{
    static QPointer<QObject> component;
    return component;
}

} // namespace

void LoadWindowPlacement()
{
    // All three sections are read in one opening of the file.
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        for (const SectionKeys& s : placementKeys())
            s.load(ini);
    });
}

void SaveWindowPlacement()
{
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        for (const SectionKeys& s : placementKeys())
            s.save(ini);
    });
}

void LoadPrinterSettings()
{
    zelvar::core::withConfigIni([](TCustomIniFile& ini) { printerKeys().load(ini); });
    const QStringList printers = zelvar::core::installedPrinters();
    // The index is a position in the printer list: with three printers 0 to 2 are valid, and a
    // stored 3 falls back to -1, the default printer. The check must come before
    // printers[OptPrinterIndex] below.
    if (OptPrinterIndex < -1 || OptPrinterIndex >= printers.size()) OptPrinterIndex = -1;
    QPrinter& printer = zelvar::core::programPrinter();
    const QString name =
        OptPrinterIndex == -1 ? QPrinterInfo::defaultPrinterName() : printers[OptPrinterIndex];
    // With no default printer the name is empty and the printer keeps the one it had.
    if (!name.isEmpty()) printer.setPrinterName(name);
    printer.setPageOrientation(OptPrinterOrientation != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void SavePrinterSettings()
{
    zelvar::core::saveSection(printerKeys);
}

void RestorePrinterSetup(TRegManager& regManager, QObject* printerSetup)
{
    regManager.IniFileName = ConfigFileName;
    // Without a file there is nothing to restore, and the component keeps its present state.
    if (!QFileInfo::exists(ConfigFileName)) return;
    regManager.GetFiler(QStringLiteral("PrinterSetup"))->ReadComponent(printerSetup);
}

void StorePrinterSetup(TRegManager& regManager, QObject* printerSetup)
{
    regManager.IniFileName = ConfigFileName;
    // The item name must match the one RestorePrinterSetup reads.
    regManager.GetFiler(QStringLiteral("PrinterSetup"))->WriteComponent(printerSetup);
}

void RestorePrinterSetup()
{
    if (TRegManager* manager = zelvar::core::mainForm().RegManager())
        RestorePrinterSetup(*manager, printerSetupComponent());
}

namespace zelvar::core {

void setPrinterSetupComponent(QObject* printerSetup)
{
    // Held as a QPointer, so it turns null by itself when the component is destroyed; ownership
    // stays with the caller.
    printerSetupComponent() = printerSetup;
}

} // namespace zelvar::core
