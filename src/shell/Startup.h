#pragma once
// The outermost frame of Telo32: the start-up of the main window's unit (paths,
// [Starting], the start-up logon, the splash window, the screen cursors), the
// single-instance hand-over, the creation of the main window and then the data
// module, the message loop, and the end of the process.
#include <QString>
#include <QStringList>
#include <memory>

class TdmMain;
class TfrmMain;

namespace zelvar::shell {

class SingleInstance;

// Start-up of the main window's unit for a program file and its arguments
// (arguments[0] is the program).
void initializeMainUnit(const QString& programPath, const QStringList& arguments);
// End of the process: closes what the start-up opened. It does not wait: nothing
// runs on after the main window is gone.
void finalizeMainUnit();

// The main window and the data module, created in that order and destroyed in the
// reverse order.
class MainProcess {
public:
    MainProcess();
    ~MainProcess();
    TfrmMain& mainForm() { return *form_; }
    // Destroys the main window (saving the settings), then the data module.
    void finish();

private:
    std::unique_ptr<TfrmMain> form_;
    std::unique_ptr<TdmMain> dataModule_;
};

// The whole program: unit start-up, the single instance, the window, the loop.
// Returns the process exit code.
int runTelo32(const QString& programPath, const QStringList& arguments);

} // namespace zelvar::shell
