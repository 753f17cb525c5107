#pragma once
// TfrmSQLPlus: the console window that runs the database's command-line SQL tool on a
// script with the current logon and shows what the tool writes. The logon goes to the
// tool's standard input (a CONNECT line), never onto its command line.
#include "shell/BaseClassMDIForm.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QPlainTextEdit;
class QTimer;
class QToolButton;

class TfrmSQLPlus : public TfrmBaseClassMDIForm {
public:
    explicit TfrmSQLPlus(QWidget* owner = nullptr);

    QWidget* pnlEditorButton;
    QToolButton* btnClose;
    QToolButton* btnSQLClear;
    QPlainTextEdit* mmSQLPlus;

    void FormCreate();
    void btnSQLClearClick();
    // Runs [OraUtility] SQLPlus with "/nolog", the logon and the script on its input,
    // appends its output to the memo and deletes the script; returns when the tool has
    // ended. Raises EConsoleStartError ("実行エラー[program]") when it cannot start;
    // the script is kept then.
    void RunSqlToolScript(const QString& scriptPath);
    bool Running() const { return FRunning; }
    // Takes one chunk of the tool's output.
    void appendOutput(const QString& chunk);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the waiting output into the memo; last: the tool has ended (nothing is held back).
    void flushOutput(bool last);

    QStringList FPieces; // full pieces of output waiting for the memo, in order
    QString FPending;    // the piece being filled
    QElapsedTimer FLastFlush;
    QTimer* FFlushTimer = nullptr;
    bool FRunning = false;
    bool FHoldOutput = false;
    bool FCloseAfterRun = false;
    bool FCloseMainAfterRun = false;
    std::atomic<bool> FAbort{false};
};

// The console's output procedure: the window is obj.
void AppendConsoleOutput(void* obj, const QString& chunk);

namespace zelvar::shell {

// The tool's standard input for a script: the CONNECT line of the current logon
// (password in double quotes, " AS " and the mode unless it is Normal) and the call
// of the script, each ended by a line break.
QString sqlToolInput(const QString& scriptPath);

// Registers "TfrmSQLPlus" (create, "RunSqlToolScript") with the window openers; a
// start failure of the run is shown as an error message.
void registerSqlPlusWindow();

} // namespace zelvar::shell
