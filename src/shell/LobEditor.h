#pragma once
// TfrmLobEditor: the modal window that shows, and where allowed changes, one LONG,
// CLOB or BLOB value of one row addressed by owner, table and ROWID. Text values are
// edited in a text pane; a BLOB is classified and shown as text, as a hexadecimal
// dump or as a JPEG or BMP picture, and can be loaded from or saved to a file. A
// failed write puts the previous value back.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TEditorEx;
class TField;

class TfrmLobEditor : public QDialog {
public:
    explicit TfrmLobEditor(QWidget* owner = nullptr);
    ~TfrmLobEditor() override;

    void SetField(TField* field) { FField = field; }
    void SetOwnerName(const QString& value) { FOwnerName = value; }
    void SetTableName(const QString& value) { FTableName = value; }
    void SetRowId(const QString& value) { FRowId = value; }
    void SetEditable(bool value) { FEditable = value; }

    // Field type codes of the data-access layer.
    static constexpr int ftMemoCode = 16;
    static constexpr int ftBlobCode = 30;
    static constexpr int ftClobCode = 31;

    // --- controls (object names as given) ---------------------------------------------
    QTabWidget* pcLob;
    QWidget* tabClob;
    QWidget* tabBinary;
    QWidget* tabBlob;
    QWidget* tabOthers;
    TEditorEx* TextEditor;
    TEditorEx* BinaryEditor;
    QScrollArea* sbBlob;
    QLabel* imgBlob;
    QPushButton* btnLoadToFile;
    QPushButton* btnSaveToFile;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QMenu* EditorPopup;
    QAction* Open1;
    QAction* SaveAs1;
    QAction* Undo1;
    QAction* Redo1;
    QAction* Copy1;
    QAction* Cut1;
    QAction* Paste1;
    QAction* SelAll1;
    QAction* Option1;
    QFileDialog* OpenDialog_Txt;
    QFileDialog* SaveDialog_Txt;
    QFileDialog* OpenDialog_Bmp;
    QFileDialog* SaveDialog_Bmp;

    // Placement of [ShowLob].
    struct TPlacement {
        bool Maximized = false;
        int Top = 30;
        int Left = 30;
        int Height = 0;
        int Width = 0;
    };
    static TPlacement LoadPlacement();
    static void SavePlacement(const TPlacement& placement);
    void ApplyPlacement(const TPlacement& placement);
    TPlacement CapturePlacement() const;

    QString BuildCaption() const;
    // The data type code of the field (16, 30, 31 or another).
    int FieldTypeCode() const;
    TEditorEx* ActivePageEditor() const;
    const QStringList& LoadedLines() const { return FLoadedLines; }

    // --- handlers ------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void btnOKClick();
    void btnLoadToFileClick();
    void btnSaveToFileClick();
    void btnHelpClick();
    void TextEditorChange();
    void EditorPopupPopup();
    void Open1Click();
    void SaveAs1Click();
    void Option1Click();
    // True when the key was handled.
    bool TextEditorKeyDown(int key, Qt::KeyboardModifiers shift);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void showText();
    void showBlob();
    QString writerTable() const;
    void assignEditorProperties();

    TField* FField = nullptr;
    QString FOwnerName;
    QString FTableName;
    QString FRowId;
    bool FEditable = false;
    QStringList FLoadedLines;
    bool FShown = false;
};

namespace zelvar::sqleditor {

// Shows the LOB editor modally (one at a time); a handler set here runs in its place
// after the window's show step (an empty one restores the modal run).
using LobEditorHandler = std::function<void(TfrmLobEditor& editor)>;
LobEditorHandler setLobEditorHandler(LobEditorHandler handler);
void runLobEditor(TfrmLobEditor& editor);
// The position of the dot between owner and name in a qualified name (quotes kept
// whole), or -1.
qsizetype qualifierDot(const QString& name);

// The LOB editor shown now, or null.
TfrmLobEditor* openLobEditor();

// Runs one of the LOB editor's file dialogs; returns the chosen file or an empty text.
// A handler set here answers in place of the dialog.
using LobFileDialogHandler = std::function<QString(QFileDialog& dialog)>;
LobFileDialogHandler setLobFileDialogHandler(LobFileDialogHandler handler);
QString runLobFileDialog(QFileDialog& dialog);

} // namespace zelvar::sqleditor
