#pragma once
// The main window of the plan viewer: the statement's SQL text above, its plan as a
// tree with columns below. One window shows one .EXP file; further files are opened
// each in a viewer process of its own.
#include "platform/ExplainPlanFile.h"

#include <QMainWindow>

#include <functional>

class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QStatusBar;
class QsciScintilla;
class TRulerBar;
class TTreeList;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // ProgramFolder: the folder of the viewer program, where further viewers start
    // from; Args: the command line after the program itself.
    TfrmMain(const QString& ProgramFolder, const QStringList& Args, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QString Param0; // the program folder
    QList<TExplainRow> ExplainInfoList;
    QString FName; // the loaded file, upper-cased as shown

    QFrame* pnlButton;
    QPushButton* btnExit;
    QPushButton* btnOpenExp;
    QLabel* lblDefaultEditor;
    QFrame* pnlBase;
    QsciScintilla* SQLText;
    TRulerBar* SQLRuler; // the ruler above the statement
    QSplitter* Splitter1;
    QFrame* pnlExplan;
    TTreeList* tlExplan;
    QStatusBar* StatusBar1;
    QFileDialog* OpenDialog;
    QMenu* EditorPopup;
    QAction* Copy1;
    QAction* SelectAll1;

    // Opens a plan file in this window. A file that is not a plan file, or whose rows
    // cannot be read, is refused with a message and the window keeps what it showed.
    // True when the file was shown.
    bool LoadExplainFile(const QString& FileName);
    // Starts another viewer of the program folder for the file.
    void OpenInNewViewer(const QString& FileName);
    // Opens the plan files among the names: the first here, every later one in a viewer
    // of its own; names without the extension ".EXP" are skipped but keep their place.
    void openFiles(const QStringList& FileNames);

    void btnExitClick();
    void btnOpenExpClick();
    void SQLTextSelectionChange();
    void EditorPopupPopup();
    void Copy1Click();
    void SelectAll1Click();

    // How the open dialog is run: by default modally; tests answer it themselves.
    static std::function<bool(QFileDialog&)>& openDialogRunner();

private:
    void SetupEditorProp();
};
