#pragma once
// TfrmSetupCmd: the small dialog of the script runner that asks for the command file's
// name and its options (logon, script path) before the file is written.
#include "shell/ScriptRunnerFiles.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvar::shell {

// A file or folder dialog as the runner and this dialog ask for it; tests put a runner
// of their own in place of the real dialog.
struct ScriptFileRequest {
    QString title;
    QString filter; // "caption|pattern|caption|pattern"
    QString folder;
    QString fileName;
    QString defaultSuffix;
    bool save = false;
    bool multiple = false;
};
using ScriptFileDialog = std::function<QStringList(QWidget* owner, const ScriptFileRequest& request)>;
// Installs a runner (an empty one restores the real dialogs); returns the previous one.
ScriptFileDialog setScriptFileDialog(ScriptFileDialog dialog);
// The chosen files (empty when cancelled).
QStringList runScriptFileDialog(QWidget* owner, const ScriptFileRequest& request);

} // namespace zelvar::shell

class TfrmSetupCmd : public QDialog {
public:
    explicit TfrmSetupCmd(QWidget* owner = nullptr);

    QLabel* lblHeader1;
    QLabel* lblHeader2;
    QLineEdit* InpCmdFileName;
    QPushButton* btnFolderDialog1;
    QGroupBox* grpOptions;
    QCheckBox* cbAddLogon;
    QCheckBox* cbAddPath;
    QLineEdit* InpPathName;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void btnFolderDialog1Click();
    void cbAddPathClick();
    // Completes the file name (extension, SQL folder), offers to create a missing folder
    // and asks before an existing file is replaced; accepts the dialog when all is well.
    void btnOKClick();
    // The options as entered (valid after the dialog was accepted).
    zelvar::shell::CommandFileOptions Options() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
