#pragma once
// Shell services for the windows: files dropped from the file manager on a control,
// copy, move, rename and delete of file lists with their confirmations and progress,
// and the folder chooser.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <stdexcept>

class QFileDialog;

// Files dropped on a control: Sender, the number of files, their names in the order
// the file manager gave them, and the drop point in the control's coordinates.
using TFileDropEvent = std::function<void(QObject* sender, int num, const QStringList& files, int x, int y)>;

// Lets a control (or, without one, the owner form) accept files dropped from the
// file manager as URL drops.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    explicit TFileDrop(QObject* owner = nullptr);
    ~TFileDrop() override;

    bool Accept() const { return accept_; }
    void SetAccept(bool value);
    QWidget* Control() const { return control_; }
    // Unhooks the former target and hooks the new one (or the owner form).
    void SetControl(QWidget* value);
    // Hooks the owner form when no control is set, as after a form is built.
    void Loaded();
    // The widget whose drops are taken (null while not hooked).
    QWidget* HookedWidget() const { return hooked_; }

    TFileDropEvent OnFileDrop;

protected:
    virtual void DoFileDrop(const QStringList& files, const QPoint& point);
    virtual void HookControl();
    virtual void UnhookControl();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool accept_ = true;
    QPointer<QWidget> control_;
    QPointer<QWidget> hooked_;
    bool previousAcceptDrops_ = false;
};

enum TFileOp { foCopy, foDelete, foMove, foRename };
enum TFileOpFlag {
    fofAllowUndo = 0x1,
    fofConfirmMouse = 0x2,
    fofFilesOnly = 0x4,
    fofMultiDestFiles = 0x8,
    fofNoConfirmation = 0x10,
    fofNoConfirmMkDir = 0x20,
    fofRenameOnCollision = 0x40,
    fofSilent = 0x80,
    fofSimpleProgress = 0x100,
};
using TFileOpFlags = int; // set of TFileOpFlag bits

// Copies, moves, renames or deletes the files of FromFiles (names separated by ";")
// to ToFiles. Deleting with fofAllowUndo moves the files to the desktop trash.
class TFileOperator : public QObject {
    Q_OBJECT
public:
    explicit TFileOperator(QObject* owner = nullptr);

    QString FromFiles;
    QString ToFiles;
    TFileOp Operation = foCopy;
    TFileOpFlags Options = fofAllowUndo | fofFilesOnly;
    QString Title;

    // Runs the operation; true when the user aborted any part of it.
    bool Execute();

private:
    QWidget* ownerWindow() const;
    bool confirm(const QString& text, bool& cancelled);
    void showError(const QString& text);
    QStringList expand(const QStringList& names) const;
    QString collisionFreeName(const QString& path) const;
    bool transfer(const QString& from, const QString& to, bool move, bool& aborted);
    bool remove(const QString& path, bool& aborted);
};

enum TFolderDialogOption {
    bifBrowseForComputer = 0x1,
    bifBrowseForPrinter = 0x2,
    bifDontGoBelowDomain = 0x4,
    bifReturnFSAncestors = 0x8,
    bifReturnOnlyFSDirs = 0x10,
    bifStatusText = 0x20,
};
using TFolderDialogOptions = int;

// The folder chooser: a directory-mode file dialog.
class TFolderDialog : public QObject {
    Q_OBJECT
public:
    explicit TFolderDialog(QObject* owner = nullptr);

    QString InitialDir;
    QString Title;
    TFolderDialogOptions Option = bifReturnOnlyFSDirs;
    // The folder the chooser cannot leave upwards (empty: none).
    QString RootID;
    qintptr Param = 0;

    int Image() const { return image_; }
    QString FolderName() const { return folderName_; }
    // The dialog while Execute runs (null otherwise).
    class QFileDialog* Dialog() const { return dialog_; }

    // True when a folder was chosen; cancelling changes nothing.
    bool Execute();

private:
    QString folderName_;
    int image_ = 0;
    class QFileDialog* dialog_ = nullptr;
};

namespace zelvar::components {
// Gives the details and the places of Qt's own file dialog room for their texts: the
// size, type and date columns fit their contents and the places list is wide enough
// for its captions.
void fitFileDialog(QFileDialog& dialog);
} // namespace zelvar::components
