#pragma once
// TfrmDBConnect: the modal logon dialog. It shows the saved connections, lets the
// user pick or type a logon, keeps the saved list up to date on OK, and leaves the
// chosen logon in the program-wide logon values. It never keeps a connection open:
// the main window connects with what the dialog left behind.
#include <QDialog>
#include <QSize>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TfrmDBConnect : public QDialog {
public:
    // Builds the form and runs FormCreate.
    explicit TfrmDBConnect(QWidget* owner = nullptr);
    // Runs FormDestroy.
    ~TfrmDBConnect() override;

    // Form controls.
    QWidget* pnlHeader;
    QTreeWidget* lvConnect;
    QWidget* pnlInput;
    QLabel* lblUserName;
    QComboBox* cmbUserName;
    QLabel* lblPassword;
    QLineEdit* InpPassWord;
    QCheckBox* cbSavePass;
    QLabel* lblServerName;
    QComboBox* cmbServerName;
    QLabel* lblAuthentMode;
    QComboBox* cmbAuthentMode;
    QLabel* lblComment;
    QLineEdit* InpDBComments;
    QCheckBox* cbAddList;
    QCheckBox* cbReadOnly;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QPushButton* btnTest;
    QMenu* PopupMenu1;
    QAction* miViewIcon;
    QAction* miViewReport;
    QAction* miSortUser;
    QAction* miSortServer;
    QAction* miSortComment;
    QAction* miSortCount;
    QAction* miSortLastLogon;
    QAction* miDelete;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void FormResize();
    void FillConnectionList();
    void ClearLogonFields();
    void LoadSelectedLogonItem();
    void cmbUserNameChange();
    void btnOKClick();
    void btnTestClick();
    void btnHelpClick();
    void PopupMenu1Popup();
    void ViewStyleClick(int tag);
    void SortTypeClick(int tag);
    void DeleteItemClick();
    void TogglePasswordChar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void fillUserNames();
    void loadEntry(int index);
    void setMode(const QString& mode);
    bool handleEnter(QObject* watched);

    bool FShown = false;
    bool FLayoutActive = false;
    int FButtonTop = 190;      // top of the button row in the input panel
    QSize FButtonSize{97, 26}; // OK, Cancel and Help
    bool FDestroyed = false;
    bool FListChanged = false;
    QString FTypedServer;
};

// The open logon dialog, or nullptr: a second one is never opened.
extern TfrmDBConnect* frmDBConnect;

// Index in LogonList of the entry with this user and server (both compared
// upper-cased), or -1.
int FindLogonItem(const QString& user, const QString& server);
// Index in LogonList of the first entry whose user is exactly this text, or -1.
int FindLogonItemByUser(const QString& user);

namespace zelvar::shell {
// Sorts LogonList by a sort type 1 to 5: user, server and comment ascending, use
// count and last logon descending; texts by their Shift-JIS bytes.
void sortLogonList(int sortType);
} // namespace zelvar::shell
