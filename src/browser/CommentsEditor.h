#pragma once
// TfrmCommentsEditor: the editor of the comment of one table or view and the comments of
// its columns. Changes are written with COMMENT ON statements; the column comments can
// be copied to the clipboard as TAB-separated lines and pasted back in several forms.
#include "shell/SubClassMDIForm.h"

#include <QList>
#include <QPair>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

class TfrmCommentsEditor : public TfrmSubClassMDIForm {
public:
    // The delimiters of pasting (cmbDelimiter).
    enum Delimiter { dlCommentOnly = 0, dlTab, dlComma, dlBlank };
    // The window's own help page.
    static constexpr int CommentsEditorHelpContext = 42;

    TfrmCommentsEditor(QWidget* owner, const QString& objectOwner, const QString& objectName, int objectType,
                       const QString& mode);
    ~TfrmCommentsEditor() override;

    // The table comment and the columns with their comments as last read.
    QString FLoadedComment;
    QList<QPair<QString, QString>> FLoadedColumns;

    QToolButton* btnCompile;
    QToolButton* btnCopy;
    QToolButton* btnPaste;
    QLabel* lblDelimiter;
    QComboBox* cmbDelimiter;
    QLabel* lblTableComments;
    QPlainTextEdit* mmTableComments;
    QTableWidget* RowCommentsList;
    QMenu* ListPopup;

    // The comment a row shows, and whether a write left it unwritten.
    QString RowComment(int row) const;
    void SetRowComment(int row, const QString& comment);
    bool RowUnwritten(int row) const;

    void LoadComments();
    void CommentsChange();
    // Writes the changed comments; false when a write failed (the edits stay).
    bool btnCompileClick();
    void btnCopyClick();
    void btnPasteClick();
    void UpdateClipboardCommands();
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void attachChangeHandlers(bool attach);
    void markRow(int row, bool unwritten);

    bool FLoading = false;
    bool FCloseAsked = false;
    bool FShownOnce = false;
};

namespace zelvar::browser {
// Registers TfrmCommentsEditor with the window openers (found again by owner and name).
void registerCommentsEditorWindow();
} // namespace zelvar::browser
