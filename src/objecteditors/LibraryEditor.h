#pragma once
// TfrmCreateLibrary: creates a library object (an alias for a shared library file that
// external procedures call), creates one like an existing library, or replaces one.
#include "shell/SubClassMDIForm.h"

#include <functional>

class QFileDialog;
class QLineEdit;
class QPushButton;

namespace zelvar::objecteditors {

// CREATE [OR REPLACE] LIBRARY name / AS 'path' (the path's quotes doubled).
QStringList buildLibraryStatement(const QString& owner, const QString& name, const QString& path,
                                  bool replace);
void registerLibraryEditor();
// Replaces how the library file dialog runs (tests answer it); returns the previous runner.
std::function<QString(QFileDialog&)> setLibraryFileDialogRunner(std::function<QString(QFileDialog&)> runner);

} // namespace zelvar::objecteditors

class TfrmCreateLibrary : public TfrmSubClassMDIForm {
public:
    TfrmCreateLibrary(QWidget* owner, const QString& objectOwner, const QString& objectName,
                      const QString& mode);

    QString FLoaded;
    bool FSaved = false;

    QLineEdit* InpProgram;
    QPushButton* btnFolderDialog4;
    QPushButton* btnCompile;
    QPushButton* btnSql;
    QPushButton* btnGrant;

    void SetUpForMode();
    void LoadFromDictionary();
    bool IsChanged() const;
    void UpdateCommandStates();
    bool CheckValues();
    bool btnCompileClick();
    void btnSqlClick();
    void btnFolderDialog4Click();
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ObjectEditExit();
    bool FSetUp = false;
};
