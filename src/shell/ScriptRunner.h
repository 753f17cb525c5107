#pragma once
// TfrmScriptExc: the script runner. The user collects script files in a list and runs
// them one after another on the current session, statement by statement, each
// statement logged as a row of the event view; the list can also be merged into one
// script and written as a command file that runs each script with the SQL tool.
#include "shell/BaseClassMDIForm.h"

#include "core/ScriptSplitter.h"
#include "platform/TextFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
class QIcon;
class QTableView;
class TScriptEventModel;
class TEditorEx;
class TFileDrop;
class TWinSplit;

class TfrmScriptExc : public TfrmBaseClassMDIForm {
public:
    explicit TfrmScriptExc(QWidget* owner = nullptr);
    ~TfrmScriptExc() override;

    QWidget* pnlButtons;
    QToolButton* btnGO;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* btnDelete;
    QToolButton* btnOpen;
    QToolButton* btnClear;
    QToolButton* btnShowEvents;
    QToolButton* btnHelp;
    QToolButton* btnEnd;
    QCheckBox* cbxErrorStop;
    QWidget* pnlClient;
    QListWidget* lbScript;
    TFileDrop* FileDrop1;
    TWinSplit* WinSplit1;
    TEditorEx* ResultText;
    TWinSplit* WinSplit2;
    QWidget* pnlEvents;
    // The event view: one row a statement (time, file, kind, message; the event's image
    // under Qt::UserRole + 1 of the first column).
    QTableView* lvEvents;
    QToolButton* btnEvents;
    QLabel* lblStatus;
    QLabel* Status;

    QMenu* ScriptPopup;
    QAction* miAddScript;
    QAction* miOpenFile;
    QAction* miDelete;
    QAction* miRun;
    QAction* miCommandFile;
    QAction* miMerge;
    QAction* miHelp;
    QMenu* EditorPopup;
    QAction* miCopy;
    QAction* miSelectAll;
    QAction* miOptions;
    QMenu* EventsPopup;
    QAction* miClearEvents;
    QAction* miCopyEvents;

    void FormCreate();
    void FormDestroy();
    // Applies the main window's editor settings to the text pane again.
    void ApplySettings();
    void UpdateScriptButtons();

    // List editing.
    void btnOpenClick();
    void AddScripts(const QStringList& files);
    void btnUpClick();
    void btnDownClick();
    void btnDeleteClick();
    void btnClearClick();
    // Shows the script of the row in the text pane.
    void lbScriptClick(int row);
    void OpenSelectedFile();

    // Runs every listed script (after the read-only check and the question).
    void btnGOClick();
    // Runs one script's lines statement by statement; true when every statement succeeded.
    bool RunScriptText(zelvar::platform::TextLineReader& lines);
    bool ExecuteScriptStatement(const QStringList& lines);
    void AddScriptEvent(int image, int kind, const QString& message);

    // Event view.
    void ShowEvents(bool visible);
    // Asks, then empties the event view.
    void ClearEvents();
    // Empties the event view without asking.
    void ClearEventRows();
    void CopyEventsToClipboard();

    // Merge and command file, each through its dialog.
    void MergeScripts();
    void MakeCommandFile();

    // The script being shown, run or written.
    QString FScriptPath;
    // The number of scripts that succeeded in the last run.
    int FSuccessCount = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStatusImage(int image);
    void setPaneText(const QString& text);
    void flushEvents();

    bool FRunning = false;
    // The event view's rows; those made during a run reach the view when it ends.
    TScriptEventModel* FEvents;
    // The texts the last row showed, and their places in the model (-1: none yet).
    qint64 FEventSecond = -1;
    QString FEventTime;
    int FEventTimeText = -1;
    QString FEventFile;
    int FEventFileText = -1;
    int FEventKind = -1;
    int FEventKindText = -1;
    void updateSplitLimits();
    QStringList scriptPaths() const;
};

// The open script runner (one at a time), or nullptr.
extern TfrmScriptExc* frmScriptExc;

namespace zelvar::shell {
// The icon of an event image of the runner: 0 information, 1 skipped, 2 error, 8 done.
QIcon scriptEventIcon(int image);
// Registers "TfrmScriptExc" (create, "ApplySettings") with the window openers.
void registerScriptRunnerWindow();
} // namespace zelvar::shell
