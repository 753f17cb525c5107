#pragma once
// TfrmGrep: searches a string in the text files of a folder (and its sub-folders),
// lists every matching line with its file and line number, previews a file at the
// line and sends a file to a new SQL editor. The folder, mask and word boxes keep
// their histories in [TextSearch].
#include "shell/BaseClassMDIForm.h"

#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolButton;
class TEditorEx;
class TFindFile;
class TGrep;
class TListViewEx;
struct TLineInfo;

class TfrmGrep : public TfrmBaseClassMDIForm {
public:
    explicit TfrmGrep(QWidget* owner = nullptr);
    ~TfrmGrep() override;

    // Starts a search, or stops the one that runs.
    void btnExecuteClick();
    // Shows the selected row's file in the preview at its line.
    void PreviewSelected();
    // Sends the selected row's file to a new SQL editor.
    void SendToEditor();
    // Puts the three boxes' texts on top of their histories.
    void StoreHistories();
    bool Running() const;

    QComboBox* cmbFolder;
    QComboBox* cmbFile;
    QComboBox* cmbWord;
    QToolButton* btnFolderDialog;
    QCheckBox* cbxRecurse;
    QCheckBox* cbxUseFuzzyCharDic;
    QCheckBox* cbxUseSynonymDic;
    QToolButton* btnExecute;
    QToolButton* btnHelp;
    QToolButton* btnEnd;
    QWidget* pnlOption;
    QLabel* pnlIndicator;
    QProgressBar* ProgressBar;
    TListViewEx* lvResult;
    QSplitter* Splitter;
    TEditorEx* SQLText;
    QMenu* ResultPopup;
    QMenu* PreviewPopup;
    QAction* SendToEditor1;
    QAction* Copy1;
    QAction* SelectAll1;
    QAction* Option1;
    QAction* Help1;
    TFindFile* FindFile;
    TGrep* GrepFile;

    QStringList FolderHistory;
    QStringList FileHistory;
    QStringList WordHistory;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void Search();
    void StopSearch();
    void EndSearch();
    void SetIndicator(bool running);
    void GrepMatch(const TLineInfo& info);
    void UpdatePreviewMenu();
    void ShowHelp();

    QString FCurrentFile;
    bool FStop = false;
    bool FDestroyed = false;
};

namespace zelvar::texttools {
// Registers TfrmGrep with the window openers.
void registerGrepWindow();
} // namespace zelvar::texttools
