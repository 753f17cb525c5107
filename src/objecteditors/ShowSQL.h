#pragma once
// TfrmScript: the modal SQL display window. It shows a script the program generated
// for an object (or for no object), lets the user edit it, run it as a script after a
// question, print it, save it to a file or send it to a new SQL editor. Its placement
// is kept in [ShowSQL] of TELO.CFG.
#include "core/ScriptSplitter.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QPushButton;
class TEditorEx;

class TfrmScript : public QDialog {
public:
    // typeCode -1: the text belongs to no dictionary object.
    TfrmScript(QWidget* owner, const QString& ownerName, const QString& objectName, int typeCode,
               const QStringList& lines);
    ~TfrmScript() override;

    TEditorEx* SQLText;
    QPushButton* btnExecute;
    QPushButton* btnPrint;
    QPushButton* btnSaveAs;
    QPushButton* BitBtn1;
    QPushButton* btnHelp;
    QPushButton* btnCancel;
    QMenu* EditorPopup;
    QAction* Execute1;
    QAction* SaveAs1;
    QAction* Print1;
    QAction* Undo1;
    QAction* Redo1;
    QAction* Copy1;
    QAction* Cut1;
    QAction* Paste1;
    QAction* SelectAll1;
    QAction* Option1;
    QAction* Help1;

    void btnExecuteClick();
    void btnPrintClick();
    void btnSaveAsClick();
    void BitBtn1Click();
    void btnHelpClick();
    // Saves the text to the file (backup first when [Default] MakeBuckup is on) and
    // reports it; the save command calls it with the path the file dialog gave.
    bool SaveToFile(const QString& fileName);
    // The print title: "owner.name のスクリプト内容" ("name のスクリプト内容" for type -1).
    QString PrintTitle() const;
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EditorPopupPopup();
    void LoadPlacement();
    void SavePlacement();

    QString FOwnerName;
    QString FObjectName;
    int FTypeCode;
    QStringList FLines;
    TScriptStatementList FStatements;
    bool FShown = false;
    bool FPlacementSaved = false;
};

namespace zelvar::objecteditors {
// Registers TfrmScript ("ShowScriptDialog") with the window openers.
void registerScriptDialog();
// How the save command asks for the file name (tests answer it); empty: cancelled.
using ScriptSaveAsker = std::function<QString(QWidget* parent, const QString& folder, const QString& name,
                                              const QString& ext, const QString& filter)>;
ScriptSaveAsker setScriptSaveAsker(ScriptSaveAsker asker);
} // namespace zelvar::objecteditors
